/*
 * Splits a transcript into lines and reads lines and quoted fields back out of it by prefix,
 * position or key. Nothing is kept between calls, and a search without a match returns a marker or
 * empty result, not an error.
 */
#include "support/transcript.h"

#include <sstream>

namespace tarvel_test {

Transcript TranscriptLines(const std::string& text) {
    Transcript lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string QuotedField(const std::string& line, const std::string& key) {
    size_t at = line.find(key + "=\"");
    if (at == std::string::npos) return "<no " + key + ">";
    std::string value;
    // The 2 skips the equals sign and the opening quote: in box text="Hi" the key is at 4, so the
    // value starts at 10.
    for (size_t i = at + key.size() + 2; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            // Stepping past the backslash keeps an escaped quote from ending the value in the
            // loop's condition.
            ++i;
            value += line[i] == 'n' ? '\n' : line[i] == 'r' ? '\r' : line[i];
        } else {
            value += line[i];
        }
    }
    return value;
}

std::string LineStarting(const Transcript& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

std::vector<std::string> LinesStarting(const Transcript& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

std::string LineFromEnd(const Transcript& lines, size_t n) {
    // With three lines, n = 1 gives index 2; n = 0 would index past the end.
    return lines.size() >= n && n > 0 ? lines[lines.size() - n] : "";
}

std::string Control(const Transcript& lines, int id) {
    // The trailing space keeps id 1 from matching control 10.
    return LineStarting(lines, "control " + std::to_string(id) + " ");
}

std::vector<std::string> BoxTexts(const Transcript& lines) {
    std::vector<std::string> texts;
    for (const std::string& line : LinesStarting(lines, "box "))
        texts.push_back(QuotedField(line, "text"));
    return texts;
}

} // namespace tarvel_test
