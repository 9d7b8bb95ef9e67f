#include "app/charset_page.h"

#include <string>

#include "app/command_argument.h"
#include "app/conversions.h"
#include "runtime/os.h"
#include "runtime/text_output.h"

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

// The console messages are in code page 850, where 0x82 is the e with acute
// accent; they go out as these bytes, unconverted.
constexpr std::string_view kCreationFailed =
    "Erreur en cr\x82"
    "ation de fichier";
constexpr std::string_view kWriteFailed =
    "Erreur en \x82"
    "criture de fichier";

std::string CellText(char column, char row) { return "$" + CommandArgument(1) + column + row; }

void WriteMessage(std::string_view message) {
  WriteString(StandardOutput, message);
  EndLine(StandardOutput);
}

}  // namespace

bool WriteCharsetPage() {
  // A prefix that is not hexadecimal fails here, before an existing page of
  // the same name is truncated.
  TextToInteger(CellText('0', '0'));

  const std::string name = "SET" + CommandArgument(1) + "00-" + CommandArgument(1) + "FF.htm";
  TextOutputFile page;
  AssignText(page, name.c_str());
  OpenForOutput(page);
  if (TakeIoError() != 0) {
    WriteMessage(kCreationFailed);
    return false;
  }

  for (std::string_view line : PageHeadLines) {
    WriteString(page, line);
    EndLine(page);
  }
  WriteString(page, "<TITLE>UNICODE Charset ");
  WriteString(page, CommandArgument(1));
  WriteString(page, "00-");
  WriteString(page, CommandArgument(1));
  WriteString(page, "FF</TITLE>");
  EndLine(page);
  WriteString(page, "</HEAD>\r\n<BODY BGCOLOR=#FFFFC0>");
  EndLine(page);
  WriteString(page, "<H1 ALIGN=center><U>UNICODE Charset ");
  WriteString(page, CommandArgument(1));
  WriteString(page, "00-");
  WriteString(page, CommandArgument(1));
  WriteString(page, "FF</U></H1>");
  EndLine(page);
  WriteString(page, "<TABLE ALIGN=center><TR><TD>");
  EndLine(page);

  for (char column : HexDigits) {
    WriteString(page, "<TD>");
    WriteString(page, CommandArgument(1));
    WriteChar(page, column);
  }
  EndLine(page);

  // Row r holds the code points xx0r, xx1r, ... xxFr: reading down a column
  // walks through 16 consecutive code points.
  for (char row : HexDigits) {
    WriteString(page, "<TR><TD>");
    WriteChar(page, row);
    for (char column : HexDigits) {
      std::string number = IntegerToText(TextToInteger(CellText(column, row)));
      WriteString(page, "<TD ALIGN=center><FONT SIZE=4><B>&#");
      WriteString(page, number);
      WriteString(page, ";</B></FONT><BR>U");
      WriteString(page, CommandArgument(1));
      WriteChar(page, column);
      WriteChar(page, row);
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
    WriteMessage(kWriteFailed);
    return false;
  }
  return true;
}
