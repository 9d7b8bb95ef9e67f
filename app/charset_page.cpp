#include "app/charset_page.h"

#include <string>

#include "app/command_argument.h"
#include "app/conversions.h"
#include "app/messages.h"
#include "runtime/os.h"
#include "runtime/text_output.h"
#include "runtime/user_messages.h"

// Line 7 and line 6 together are one META tag.
const std::string_view PageHeadLines[8] = {
    R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">)",
    "<HTML>",
    "<HEAD>",
    R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=windows-1252">)",
    R"(<META NAME="author" CONTENT="Vuzori Divorod">)",
    R"(<META NAME="generator")",
    R"(        CONTENT="Vavaduzu v2.3 - site: https://charset.example.org/ - contact: charset@example.org">)",
    "<STYLE>BODY, TD, P { font-family: arial, sans-serif; font-size: 12; }</STYLE>",
};

namespace {

// The text a cell's code point is read from: "$", the prefix, then the
// column and row digits.
std::string_view CellText(char (&text)[5], std::string_view prefix, char column, char row) {
  text[0] = '$';
  text[1] = prefix[0];
  text[2] = prefix[1];
  text[3] = column;
  text[4] = row;
  return std::string_view(text, sizeof text);
}

}  // namespace

bool WriteCharsetPage() {
  const std::string prefix = CommandArgument(1);
  char cell[5];
  // A prefix that is not hexadecimal fails here, before an existing page of
  // the same name is truncated.
  TextToInteger(CellText(cell, prefix, '0', '0'));

  const std::string name = "SET" + prefix + "00-" + prefix + "FF.htm";
  TextOutputFile page;
  AssignText(page, name.c_str());
  OpenForOutput(page);
  if (TakeIoError() != 0) {
    ShowMessage(kCreationMessage);
    return false;
  }

  for (std::string_view line : PageHeadLines) {
    WriteString(page, line);
    EndLine(page);
  }
  WriteString(page, "<TITLE>UNICODE Charset ");
  WriteString(page, prefix);
  WriteString(page, "00-");
  WriteString(page, prefix);
  WriteString(page, "FF</TITLE>");
  EndLine(page);
  WriteString(page, "</HEAD>\r\n<BODY BGCOLOR=#FFFFC0>");
  EndLine(page);
  WriteString(page, "<H1 ALIGN=center><U>UNICODE Charset ");
  WriteString(page, prefix);
  WriteString(page, "00-");
  WriteString(page, prefix);
  WriteString(page, "FF</U></H1>");
  EndLine(page);
  WriteString(page, "<TABLE ALIGN=center><TR><TD>");
  EndLine(page);

  for (char column : HexDigits) {
    WriteString(page, "<TD>");
    WriteString(page, prefix);
    WriteChar(page, column);
  }
  EndLine(page);

  // Row r holds the code points xx0r, xx1r, ... xxFr: reading down a column
  // walks through 16 consecutive code points.
  for (char row : HexDigits) {
    WriteString(page, "<TR><TD>");
    WriteChar(page, row);
    for (char column : HexDigits) {
      std::string_view text = CellText(cell, prefix, column, row);
      std::string number = IntegerToText(TextToInteger(text));
      WriteString(page, "<TD ALIGN=center><FONT SIZE=4><B>&#");
      WriteString(page, number);
      // The label is "U" and the same four digits the number was read from.
      WriteString(page, ";</B></FONT><BR>U");
      WriteString(page, text.substr(1));
      EndLine(page);
    }
  }

  WriteString(page, "</TABLE></FONT>\r\n</BODY>\r\n</HTML>\r\n");
  EndLine(page);
  FlushText(page);
  CloseText(page);

  // A failed write (a full disk) leaves a page that is not whole: remove it
  // rather than pass it off as the chart.
  if (TakeIoError() != 0) {
    TheOs().RemoveFile(name.c_str());
    ShowMessage(kWriteMessage);
    return false;
  }
  return true;
}
