// Parses arbitrary bytes as a dialog template, header first and then item by item, as the
// dialog manager does. The bytes are parsed twice, once ending against a guard page and once
// starting right behind one, so that a read past either edge faults. Each time the parse either
// refuses the template or yields a header and controls whose texts lie inside the input and end
// there; both parses agree.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fail.h"
#include "guarded_area.h"
#include "platform/common/dialog_template.h"

namespace {

using win::common::DialogHeader;
using win::common::DialogItem;
using win::common::TemplateReader;

// The largest template the program's dialog block holds is 1 KB; the parser must cope with more.
constexpr size_t kCapacity = 1 << 16;
const fuzz::GuardedArea area(kCapacity);

// A text the parse handed out: its offset in the input, or -1 for an empty text that is not
// there (an ordinal stands for no text).
long TextAt(const char* text, const uint8_t* begin, const uint8_t* end) {
    const auto* at = reinterpret_cast<const uint8_t*>(text);
    if (at < begin || at >= end) {
        if (text[0] != '\0') fuzz::Fail("a text outside the template");
        return -1;
    }
    if (memchr(at, 0, static_cast<size_t>(end - at)) == nullptr)
        fuzz::Fail("a text that runs past the template's end");
    return at - begin;
}

// What one parse yielded, in offsets, so that two parses of the same bytes compare.
std::vector<long> Parse(const uint8_t* begin, size_t size) {
    const uint8_t* end = begin + size;
    TemplateReader reader{begin, end, true};
    DialogHeader header;
    std::vector<long> seen;
    bool accepted = ParseDialogHeader(&reader, &header);
    if (accepted) {
        seen = {static_cast<long>(header.style),
                header.itemCount,
                header.x,
                header.y,
                header.cx,
                header.cy,
                header.pointSize,
                TextAt(header.caption, begin, end),
                TextAt(header.faceName, begin, end)};
    }
    for (int i = 0; accepted && i < header.itemCount; ++i) {
        DialogItem item;
        accepted = ParseDialogItem(&reader, &item);
        if (!accepted) break;
        if (item.classCode < win::common::kTemplateButton ||
            item.classCode > win::common::kTemplateStatic)
            fuzz::Fail("a control of another class");
        seen.insert(seen.end(),
                    {item.x, item.y, item.cx, item.cy, item.id, static_cast<long>(item.style),
                     item.classCode, TextAt(item.text, begin, end)});
    }
    if (reader.at < begin || reader.at > end) fuzz::Fail("the reader left the template");
    seen.push_back(accepted);
    seen.push_back(reader.at - begin);
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kCapacity) return -1;
    uint8_t* atEnd = area.End(size);
    if (size != 0) memmove(atEnd, data, size);
    std::vector<long> againstEnd = Parse(atEnd, size);
    uint8_t* atStart = area.Start();
    if (size != 0) memmove(atStart, data, size);
    if (Parse(atStart, size) != againstEnd) fuzz::Fail("two parses of the same bytes differ");
    return 0;
}
