/* Writes import.xlsx, the import tests' fixture, with libxlsxwriter:
     cc mkimport.c -o mkimport $(pkg-config --cflags --libs xlsxwriter) && ./mkimport
   import.xls is the same workbook saved by gnumeric's converter:
     ssconvert --export-type=Gnumeric_Excel:excel_biff8 import.xlsx import.xls */
#include <xlsxwriter.h>
#include <string.h>
/* Writes a true spreadsheet date at midnight, shown through the given number format, so the
   importer sees a date value rather than text. Other date columns are written as text in several
   spellings beside these. */
static void dateCell(lxw_worksheet* ws, int r, int c, int y, int m, int d, lxw_format* f) {
  lxw_datetime dt = {y, m, d, 0, 0, 0};
  worksheet_write_datetime(ws, r, c, &dt, f);
}
int main(void) {
  lxw_workbook* wb = workbook_new("import.xlsx");
  lxw_format* df = workbook_add_format(wb);
  format_set_num_format(df, "yyyy-mm-dd");
  /* A sheet without any of the headers comes first, ahead of the two named data sheets. */
  lxw_worksheet* other = workbook_add_worksheet(wb, "Sheet1");
  worksheet_write_string(other, 0, 0, "nothing here", NULL);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "驾驶员");
  /* Header titles for the driver sheet, one per column in row 0; the loop bound 18 must match the
     number of entries. */
  const char* t[] = {"工作经历", "姓名", "性别", "身份证号", "生日", "民族", "籍贯", "联系电话", "邮箱", "驾驶证号",
                     "驾照类别", "发证机关", "发证日期", "家庭住址", "所属部门", "最近年审", "有效期限", "备用"};
  for (int i = 0; i < 18; ++i) worksheet_write_string(ws, 0, i, t[i], NULL);
  /* row 1 */
  worksheet_write_string(ws, 1, 0, "2001##2005 司机", NULL);
  /* Row 1 fills every column with cases an import has to cope with: "##" inside the work history,
     a name padded with spaces, leading apostrophes on the ID and licence numbers, and a phone
     stored as a number. It also holds dates as "2010/5/6" and "2029年5月1日", a line break in the
     address, and text under the extra last header. */
  worksheet_write_string(ws, 1, 1, " 张三 ", NULL);
  worksheet_write_string(ws, 1, 2, "男", NULL);
  worksheet_write_string(ws, 1, 3, "'110101199001011234", NULL);
  dateCell(ws, 1, 4, 1990, 1, 1, df);
  worksheet_write_string(ws, 1, 5, "汉族", NULL);
  worksheet_write_string(ws, 1, 6, "北京", NULL);
  worksheet_write_number(ws, 1, 7, 13800138000.0, NULL);
  worksheet_write_string(ws, 1, 8, "a@b.c", NULL);
  worksheet_write_string(ws, 1, 9, "'J001", NULL);
  worksheet_write_string(ws, 1, 10, "C1", NULL);
  worksheet_write_string(ws, 1, 11, "北京交管", NULL);
  worksheet_write_string(ws, 1, 12, "2010/5/6", NULL);
  worksheet_write_string(ws, 1, 13, "北京市\n朝阳区", NULL);
  worksheet_write_string(ws, 1, 14, "车队", NULL);
  dateCell(ws, 1, 15, 2023, 5, 1, df);
  worksheet_write_string(ws, 1, 16, "2029年5月1日", NULL);
  worksheet_write_string(ws, 1, 17, "ignored", NULL);
  /* row 2 */
  worksheet_write_string(ws, 2, 1, "李四", NULL);
  /* Row 2 leaves most cells blank, stores the phone as the fraction 1.5, and gives the department
     as the text "0001" so its leading zeros are kept. */
  worksheet_write_string(ws, 2, 2, "女", NULL);
  worksheet_write_string(ws, 2, 3, "220101199202022222", NULL);
  worksheet_write_number(ws, 2, 7, 1.5, NULL);
  worksheet_write_string(ws, 2, 14, "0001", NULL);
  /* row 3 */
  worksheet_write_string(ws, 3, 1, "王五", NULL);
  /* Row 3 has only a name and a birthday written as eight digits of text. */
  worksheet_write_string(ws, 3, 4, "19850315", NULL);

  lxw_worksheet* cs = workbook_add_worksheet(wb, "车辆");
  /* Vehicle sheet headers; the loop bound 21 must match the number of entries. */
  const char* c[] = {"车牌号", "车辆说明", "车辆品牌", "车辆型号", "车辆类别", "驾驶员", "购置日期", "购买价格", "停放位置",
                     "耗油量", "发动机号", "车架号", "载重", "座位数", "备注", "初始里程", "所属部门", "购入单位",
                     "保养间隔里程", "保养周期", "状态"};
  for (int i = 0; i < 21; ++i) worksheet_write_string(cs, 0, i, c[i], NULL);
  worksheet_write_string(cs, 1, 0, "京A12345", NULL);
  worksheet_write_string(cs, 1, 1, "公务车", NULL);
  worksheet_write_string(cs, 1, 2, "丰田", NULL);
  worksheet_write_string(cs, 1, 3, "0001", NULL);
  worksheet_write_string(cs, 1, 4, "轿车", NULL);
  worksheet_write_string(cs, 1, 5, "张三", NULL);
  /* 29 February 2020, a leap day. */
  dateCell(cs, 1, 6, 2020, 2, 29, df);
  /* Price and initial mileage ("1,000" below) are text with thousands separators; the price
     carries three decimals. */
  worksheet_write_string(cs, 1, 7, "123,456.785", NULL);
  worksheet_write_string(cs, 1, 8, "一号库", NULL);
  worksheet_write_number(cs, 1, 9, 8.5, NULL);
  worksheet_write_string(cs, 1, 10, "F1", NULL);
  worksheet_write_string(cs, 1, 11, "C1", NULL);
  worksheet_write_number(cs, 1, 12, 1500, NULL);
  worksheet_write_number(cs, 1, 13, 5, NULL);
  worksheet_write_string(cs, 1, 14, "备注##一", NULL);
  worksheet_write_string(cs, 1, 15, "1,000", NULL);
  worksheet_write_string(cs, 1, 16, "车队", NULL);
  worksheet_write_string(cs, 1, 17, "经销商", NULL);
  worksheet_write_number(cs, 1, 18, 5000, NULL);
  worksheet_write_number(cs, 1, 19, 90, NULL);
  worksheet_write_string(cs, 1, 20, "可用", NULL);
  /* Row 2 has only a plate and an explicitly empty status string. */
  worksheet_write_string(cs, 2, 0, "京B00001", NULL);
  worksheet_write_string(cs, 2, 20, "", NULL);
  /* Closing writes the file; its error code becomes the exit status, zero when the workbook was
     saved. */
  return workbook_close(wb);
}
