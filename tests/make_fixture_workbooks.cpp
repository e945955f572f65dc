// Makes the tests' workbooks as a spreadsheet program keeps them: shared strings (or inline
// strings), numbers, a long ID as text and as a number, a date, formulas with cached values, rich
// text and an empty row, and a second sheet. Run at build time: FOLDER/shared.xlsx, FOLDER/inline.xlsx.
#include <cstdio>
#include <string>
#include <xlsxwriter.h>

namespace {
bool makeWorkbook(const std::string& fileName, bool inlineStrings) {
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE; // constant memory writes inline strings
    lxw_workbook* book = workbook_new_opt(fileName.c_str(), &options);
    if (!book)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(book, "名单");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy/m/d");
    lxw_format* red = workbook_add_format(book);
    format_set_font_color(red, LXW_COLOR_RED);
    const char* header[] = {"工号", "姓名", "身份证号", "入职", "算式", "金额"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), header[c], nullptr);
    worksheet_write_number(ws, 1, 0, 1001, nullptr);
    worksheet_write_string(ws, 1, 1, "张三", nullptr);
    worksheet_write_string(ws, 1, 2, "110101199003077777", nullptr);
    lxw_datetime day = {2026, 1, 15, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 3, &day, date);
    worksheet_write_formula_num(ws, 1, 4, "=1+1", nullptr, 2);
    worksheet_write_number(ws, 1, 5, 12345.0, nullptr);
    // row 3 left empty
    worksheet_write_number(ws, 3, 0, 123456789012.0, nullptr);
    char li[] = "李";
    char si[] = "四";
    lxw_rich_string_tuple first = {nullptr, li};
    lxw_rich_string_tuple second = {red, si};
    lxw_rich_string_tuple* rich[] = {&first, &second, nullptr};
    if (inlineStrings)
        worksheet_write_string(ws, 3, 1, "李四", nullptr);
    else
        worksheet_write_rich_string(ws, 3, 1, rich, nullptr);
    worksheet_write_formula_str(ws, 3, 4, "=B4&\"!\"", nullptr, "李四!");
    worksheet_write_number(ws, 3, 5, 0.1 + 0.2, nullptr);
    lxw_worksheet* other = workbook_add_worksheet(book, "备用");
    worksheet_write_string(other, 0, 0, "王五", nullptr);
    return workbook_close(book) == LXW_NO_ERROR;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    if (!makeWorkbook(folder + "/shared.xlsx", false) || !makeWorkbook(folder + "/inline.xlsx", true)) {
        std::fprintf(stderr, "cannot write the fixture workbooks\n");
        return 1;
    }
    return 0;
}
