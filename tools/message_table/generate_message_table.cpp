// Turns data/messages.txt and data/main_dialog.txt into the program's packed message table:
// messages 0 to 30 as zero-ended texts, then the dialog template as message 31, packed into one
// raw DEFLATE stream at libdeflate's best level, with the 32 offsets in front of it; and the
// message ids' enum, named as the texts' lines name them.
//
//   generate_message_table MESSAGES DIALOG VERSION OUT_CPP OUT_H
//
// Every fault in the descriptions stops the build with the file, the line and what is wrong.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <libdeflate.h>

#include "platform/user.h"

namespace {

constexpr unsigned kMessageCount = 32;
constexpr unsigned kTemplateId = 31;
constexpr int kBestLevel = 12;

std::string currentFile;
int currentLine;

[[noreturn]] void Fail(const std::string& what) {
    // After a file's last line, its faults as a whole are reported with its name alone.
    if (currentLine > 0)
        fprintf(stderr, "%s:%d: %s\n", currentFile.c_str(), currentLine, what.c_str());
    else if (!currentFile.empty())
        fprintf(stderr, "%s: %s\n", currentFile.c_str(), what.c_str());
    else
        fprintf(stderr, "generate_message_table: %s\n", what.c_str());
    exit(1);
}

// The words of one line: blank-separated, with a quoted text as one word (its quotes removed,
// its escapes resolved). A '#' outside quotes starts a comment. Quoted words are flagged so
// that an empty text stays a word.
struct Word {
    std::string text;
    bool quoted;
};

std::vector<Word> SplitLine(const std::string& line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= line.size()) Fail("text has no closing quote");
                char t = line[i++];
                if (t == '"') break;
                if (t != '\\') {
                    text += t;
                    continue;
                }
                if (i >= line.size()) Fail("text ends inside an escape");
                char e = line[i++];
                if (e == 'n')
                    text += '\n';
                else if (e == '"')
                    text += '"';
                else if (e == '\\')
                    text += '\\';
                else
                    Fail(std::string("unknown escape \\") + e + " (use \\n, \\\" or \\\\)");
            }
            words.push_back({text, true});
        } else {
            size_t end = line.find_first_of(" \t\r#\"", i);
            if (end == std::string::npos) end = line.size();
            words.push_back({line.substr(i, end - i), false});
            i = end;
        }
    }
    return words;
}

template <typename Visit> void ForEachLine(const std::string& path, Visit visit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        currentFile.clear();
        currentLine = 0;
        Fail("cannot read " + path);
    }
    currentFile = path;
    currentLine = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++currentLine;
        std::vector<Word> words = SplitLine(line);
        if (!words.empty()) visit(words);
    }
    currentLine = 0;
}

unsigned long Number(const Word& word, unsigned long largest) {
    char* end = nullptr;
    int base = word.text.rfind("0x", 0) == 0 ? 16 : 10;
    unsigned long value =
        word.quoted || word.text.empty() ? 0 : strtoul(word.text.c_str(), &end, base);
    if (end == nullptr || *end != '\0') Fail("'" + word.text + "' is not a number");
    if (value > largest) Fail(word.text + " is larger than " + std::to_string(largest));
    return value;
}

const Word& Text(const Word& word) {
    if (!word.quoted) Fail("'" + word.text + "' must be a quoted text");
    if (word.text.find('\0') != std::string::npos) Fail("a text cannot hold a zero byte");
    return word;
}

// --- Messages ----------------------------------------------------------------------------------

struct Message {
    std::string name; // the id's name in the code
    std::string text;
};

bool IsIdName(const std::string& name) {
    if (name.size() < 5 || name.rfind("kMsg", 0) != 0 || name[4] < 'A' || name[4] > 'Z')
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Messages 0 to 30 with their texts, then the name of message 31, the template.
std::vector<Message> ReadMessages(const std::string& path, const std::string& version) {
    std::vector<Message> messages;
    ForEachLine(path, [&](const std::vector<Word>& words) {
        unsigned long id = Number(words[0], kTemplateId);
        if (id != messages.size())
            Fail("message " + std::to_string(id) + " stands where message " +
                 std::to_string(messages.size()) + " belongs");
        size_t size = id == kTemplateId ? 2 : 3;
        if (id == kTemplateId && words.size() == 3)
            Fail("message 31 is the dialog template, described in its own file: a name, no text");
        if (words.size() != size) Fail("a message line is an id, a name and one quoted text");
        const std::string& name = words[1].text;
        if (words[1].quoted || !IsIdName(name))
            Fail("'" + name + "' is not an id's name (kMsg, a capital, letters and digits)");
        for (const Message& earlier : messages)
            if (earlier.name == name) Fail(name + " names an earlier message too");
        std::string text = id == kTemplateId ? "" : Text(words[2]).text;
        for (size_t at; (at = text.find("@VERSION@")) != std::string::npos;)
            text.replace(at, 9, version);
        messages.push_back({name, text});
    });
    if (messages.size() != kMessageCount)
        Fail("holds " + std::to_string(messages.size()) + " of the 32 messages");
    return messages;
}

// What a message's line in the generated enum says of it: the start of its text.
std::string Gist(const Message& message, unsigned id) {
    if (id == kTemplateId) return "the main dialog's template (data/main_dialog.txt)";
    if (message.text.empty()) return "not used";
    constexpr size_t kShown = 56;
    std::string line = message.text.substr(0, message.text.find('\n'));
    bool cut = line.size() < message.text.size() || line.size() > kShown;
    if (line.size() > kShown) line = line.substr(0, kShown);
    return "\"" + line + "\"" + (cut ? " ..." : "");
}

// --- Dialog template ---------------------------------------------------------------------------

const std::map<std::string, uint32_t>& StyleNames() {
    static const std::map<std::string, uint32_t> names = {
        {"WS_POPUP", win::WS_POPUP},
        {"WS_CHILD", win::WS_CHILD},
        {"WS_VISIBLE", win::WS_VISIBLE},
        {"WS_DISABLED", win::WS_DISABLED},
        {"WS_CAPTION", win::WS_CAPTION},
        {"WS_BORDER", win::WS_BORDER},
        {"WS_SYSMENU", win::WS_SYSMENU},
        {"WS_GROUP", win::WS_GROUP},
        {"WS_TABSTOP", win::WS_TABSTOP},
        {"DS_MODALFRAME", win::DS_MODALFRAME},
        {"DS_SETFONT", win::DS_SETFONT},
        {"DS_3DLOOK", win::DS_3DLOOK},
        {"BS_PUSHBUTTON", win::BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", win::BS_DEFPUSHBUTTON},
        {"BS_CHECKBOX", win::BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", win::BS_AUTOCHECKBOX},
        {"ES_LEFT", win::ES_LEFT},
        {"ES_AUTOHSCROLL", win::ES_AUTOHSCROLL},
        {"SS_LEFT", win::SS_LEFT},
        {"SS_CENTER", win::SS_CENTER},
    };
    return names;
}

uint32_t Style(const Word& word) {
    if (word.quoted) Fail("a style is not quoted");
    uint32_t style = 0;
    std::stringstream parts(word.text);
    std::string name;
    while (std::getline(parts, name, '|')) {
        auto known = StyleNames().find(name);
        if (known != StyleNames().end())
            style |= known->second;
        else if (name.rfind("0x", 0) == 0)
            style |= static_cast<uint32_t>(Number({name, false}, 0xFFFFFFFF));
        else
            Fail("unknown style " + name);
    }
    return style;
}

// The one-byte class codes of the predefined control classes.
uint8_t ClassCode(const Word& word) {
    if (word.text == "BUTTON") return 0x80;
    if (word.text == "EDIT") return 0x81;
    if (word.text == "STATIC") return 0x82;
    Fail("unknown class " + word.text + " (BUTTON, EDIT or STATIC)");
}

class TemplateWriter {
  public:
    void Byte(unsigned long value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void Word16(unsigned long value) {
        Byte(value & 0xFF);
        Byte(value >> 8 & 0xFF);
    }
    void Word32(unsigned long value) {
        Word16(value & 0xFFFF);
        Word16(value >> 16 & 0xFFFF);
    }
    void Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        Byte(0);
    }
    std::vector<uint8_t> bytes_;
};

// Windows 3.x layout. Header: style (32 bits), item count (8), x, y, cx, cy (16 each), menu,
// class and caption as zero-ended texts (empty: none, the default class), then with DS_SETFONT
// the point size (16) and the face name. Each item: x, y, cx, cy, id (16 each), style (32), a
// class byte, the text, and a creation-data count byte (0).
std::vector<uint8_t> ReadDialogTemplate(const std::string& path) {
    struct Control {
        unsigned long x, y, cx, cy, id;
        uint32_t style;
        uint8_t classCode;
        std::string text;
    };
    bool haveStyle = false, havePosition = false, haveSize = false, haveCaption = false,
         haveFont = false;
    uint32_t style = 0;
    unsigned long x = 0, y = 0, cx = 0, cy = 0, pointSize = 0;
    std::string caption, face;
    std::vector<Control> controls;
    auto expect = [](const std::vector<Word>& words, size_t count) {
        if (words.size() != count)
            Fail("'" + words[0].text + "' takes " + std::to_string(count - 1) + " values");
    };
    ForEachLine(path, [&](const std::vector<Word>& words) {
        const std::string& key = words[0].text;
        if (key == "style") {
            expect(words, 2);
            style = Style(words[1]);
            haveStyle = true;
        } else if (key == "position") {
            expect(words, 3);
            x = Number(words[1], 0xFFFF);
            y = Number(words[2], 0xFFFF);
            havePosition = true;
        } else if (key == "size") {
            expect(words, 3);
            cx = Number(words[1], 0xFFFF);
            cy = Number(words[2], 0xFFFF);
            haveSize = true;
        } else if (key == "caption") {
            expect(words, 2);
            caption = Text(words[1]).text;
            haveCaption = true;
        } else if (key == "font") {
            expect(words, 3);
            pointSize = Number(words[1], 0xFFFF);
            face = Text(words[2]).text;
            haveFont = true;
        } else if (key == "control") {
            expect(words, 9);
            Control control;
            control.id = Number(words[1], 0xFFFF);
            control.classCode = ClassCode(words[2]);
            control.x = Number(words[3], 0xFFFF);
            control.y = Number(words[4], 0xFFFF);
            control.cx = Number(words[5], 0xFFFF);
            control.cy = Number(words[6], 0xFFFF);
            control.style = Style(words[7]);
            control.text = Text(words[8]).text;
            controls.push_back(control);
        } else {
            Fail("unknown line '" + key + "' (style, position, size, caption, font or control)");
        }
    });
    if (!haveStyle || !havePosition || !haveSize || !haveCaption)
        Fail("needs its style, position, size and caption lines");
    if (haveFont != ((style & win::DS_SETFONT) != 0))
        Fail("a font line goes with DS_SETFONT in the style, and only with it");
    if (controls.empty() || controls.size() > 255) Fail("a dialog holds 1 to 255 controls");

    TemplateWriter out;
    out.Word32(style);
    out.Byte(controls.size());
    out.Word16(x);
    out.Word16(y);
    out.Word16(cx);
    out.Word16(cy);
    out.Text(""); // no menu
    out.Text(""); // the default dialog class
    out.Text(caption);
    if (haveFont) {
        out.Word16(pointSize);
        out.Text(face);
    }
    for (const Control& control : controls) {
        out.Word16(control.x);
        out.Word16(control.y);
        out.Word16(control.cx);
        out.Word16(control.cy);
        out.Word16(control.id);
        out.Word32(control.style);
        out.Byte(control.classCode);
        out.Text(control.text);
        out.Byte(0); // no creation data
    }
    return out.bytes_;
}

// --- Packing and output ------------------------------------------------------------------------

std::vector<uint8_t> Pack(const std::vector<uint8_t>& table) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kBestLevel);
    if (compressor == nullptr) Fail("libdeflate has no compressor for level 12");
    std::vector<uint8_t> packed(libdeflate_deflate_compress_bound(compressor, table.size()));
    size_t size = libdeflate_deflate_compress(compressor, table.data(), table.size(), packed.data(),
                                              packed.size());
    libdeflate_free_compressor(compressor);
    if (size == 0) Fail("libdeflate could not pack the table");
    packed.resize(size);
    return packed;
}

void WriteBytes(std::ostream& out, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 16 == 0 ? "    " : " ");
        char hex[8];
        snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
        out << hex;
        if (i % 16 == 15 || i + 1 == bytes.size()) out << '\n';
    }
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) Fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: generate_message_table MESSAGES DIALOG VERSION OUT_CPP OUT_H\n");
        return 2;
    }
    std::vector<Message> messages = ReadMessages(argv[1], argv[3]);
    std::vector<uint8_t> dialogTemplate = ReadDialogTemplate(argv[2]);
    currentFile.clear();

    std::vector<uint8_t> table;
    std::vector<uint8_t> offsets;
    auto addOffset = [&] {
        if (table.size() > 0xFFFF) Fail("the messages outgrow the 16-bit offsets");
        offsets.push_back(static_cast<uint8_t>(table.size() & 0xFF));
        offsets.push_back(static_cast<uint8_t>(table.size() >> 8));
    };
    for (unsigned id = 0; id < kTemplateId; ++id) {
        addOffset();
        table.insert(table.end(), messages[id].text.begin(), messages[id].text.end());
        table.push_back(0);
    }
    addOffset();
    unsigned templateOffset = static_cast<unsigned>(table.size());
    table.insert(table.end(), dialogTemplate.begin(), dialogTemplate.end());
    if (offsets.size() != 2 * kMessageCount) Fail("the table does not hold 32 messages");
    std::vector<uint8_t> packed = Pack(table);

    const std::string banner =
        "// Generated by tools/message_table/generate_message_table. Do not edit: change the data\n"
        "// files it reads (data/messages.txt, data/main_dialog.txt) and rebuild.\n";

    std::ostringstream header;
    header << banner << "#pragma once\n\n#include <cstdint>\n\nnamespace sfx {\n\n"
           << "constexpr unsigned kPackedTableSize = " << packed.size() << ";\n"
           << "constexpr unsigned kUnpackedTableSize = " << table.size() << ";\n"
           << "constexpr unsigned kDialogTemplateOffset = " << templateOffset << ";\n"
           << "constexpr unsigned kDialogTemplateSize = " << dialogTemplate.size() << ";\n\n"
           << "// Message ids, in table order.\n"
           << "enum MessageId : unsigned {\n";
    for (unsigned id = 0; id < kMessageCount; ++id)
        header << "    " << messages[id].name << " = " << id << ", // " << Gist(messages[id], id)
               << "\n";
    header << "};\n\n"
           << "// Offset of each message from the start of the unpacked table, 16 bits "
              "little-endian.\n"
           << "extern const uint8_t messageOffsets[" << offsets.size() << "];\n"
           << "// The unpacked table as one raw DEFLATE stream.\n"
           << "extern const uint8_t packedMessageTable[kPackedTableSize];\n\n"
           << "} // namespace sfx\n";

    std::ostringstream source;
    source << banner << "#include \"startup/message_table_data.h\"\n\nnamespace sfx {\n\n"
           << "const uint8_t messageOffsets[" << offsets.size() << "] = {\n";
    WriteBytes(source, offsets);
    source << "};\n\nconst uint8_t packedMessageTable[kPackedTableSize] = {\n";
    WriteBytes(source, packed);
    source << "};\n\n} // namespace sfx\n";

    WriteFile(argv[4], source.str());
    WriteFile(argv[5], header.str());
    return 0;
}
