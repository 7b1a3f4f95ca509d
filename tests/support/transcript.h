// Reading back the transcript that the script front end writes: one line per event, texts in
// double quotes with \n, \r, \t, \" and \\ for the characters they stand for.
#pragma once

#include <string>
#include <vector>

namespace tarvel_test {

using Transcript = std::vector<std::string>;

// The lines of a transcript file's text.
Transcript TranscriptLines(const std::string& text);

// The value of key="..." in a line, with the escapes undone; "<no KEY>" when the line has none.
std::string QuotedField(const std::string& line, const std::string& key);

// The first line that begins with prefix, or "" when none does.
std::string LineStarting(const Transcript& lines, const std::string& prefix);
std::vector<std::string> LinesStarting(const Transcript& lines, const std::string& prefix);
// The n-th line from the end (1: the last), or "" when there are fewer lines.
std::string LineFromEnd(const Transcript& lines, size_t n);
// The control line of control id in the first dialog, or "".
std::string Control(const Transcript& lines, int id);
// The texts of every message box, in order.
std::vector<std::string> BoxTexts(const Transcript& lines);

} // namespace tarvel_test
