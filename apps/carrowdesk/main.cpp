// carrowdesk: the workstation program.
#include "shell/startup.h"

int main(int argc, char** argv) { return Startup::run(argc, argv, Edition::Kind::Desk); }
