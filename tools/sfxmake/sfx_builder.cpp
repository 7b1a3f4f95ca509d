#include "tools/sfxmake/sfx_builder.h"

#include "tools/sfxmake/archive_writer.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/output_file.h"

namespace sfxmake {

namespace {

// Where the write step put the pieces.
struct Layout {
    RecordFields record; // zipStart and configOffset, and the end record's offset
    uint64_t endRecord = 0;
    size_t entries = 0;
};

void WriteEntries(const BuildPlan& plan, const BuildSettings& settings, ArchiveWriter& writer) {
    if (plan.archiveFile) {
        for (const InputEntry& item : plan.archive.entries) {
            if (item.entry.IsFolder()) {
                writer.Add(item.entry);
                continue;
            }
            writer.Add(item.entry, [&](OutputFile& to, ArchiveEntry& entry) {
                CopyData(*plan.archiveFile, item.source.offset, entry.compressedSize, to,
                         settings.progress);
            });
        }
        return;
    }
    for (const FileInput& file : plan.files) {
        if (file.path.empty()) {
            writer.Add(file.entry);
            continue;
        }
        writer.Add(file.entry, [&](OutputFile& to, ArchiveEntry& entry) {
            WriteFileData(file.path, to, entry, settings.compression, settings.progress);
        });
    }
}

// The program, the block and the archive, end to end.
Layout WritePieces(const BuildPlan& plan, const BuildSettings& settings, OutputFile& out) {
    Layout layout;
    out.Write(plan.program.bytes);
    if (!plan.configBlock.empty()) {
        layout.record.configOffset = static_cast<uint32_t>(out.Position());
        out.Write(plan.configBlock);
    }
    layout.record.zipStart = static_cast<uint32_t>(out.Position());
    if (settings.progress != nullptr) settings.progress->Begin(plan.dataBytes);
    ArchiveWriter writer(out);
    WriteEntries(plan, settings, writer);
    layout.endRecord = writer.Finish(plan.archive.comment);
    if (settings.progress != nullptr) settings.progress->End();
    layout.entries = writer.EntryCount();
    return layout;
}

// The record's fields first, then the CRC over the covered region as it now stands.
RecordFields Seal(const BuildPlan& plan, const BuildSettings& settings, const Layout& layout,
                  OutputFile& out) {
    RecordFields fields = layout.record;
    if (settings.endRecordProbe) fields.endRecordOffset = static_cast<uint32_t>(layout.endRecord);
    fields.use3dControls = settings.use3dControls ? 1 : 0;
    std::vector<uint8_t> region = plan.program.bytes;
    region.insert(region.end(), plan.configBlock.begin(), plan.configBlock.end());
    WriteRecord(region.data() + plan.program.record, fields);
    fields.stubCrc = CoveredRegionCrc(region.data(), region.size(), plan.program.record);
    Store32(region.data() + plan.program.record + sfx::kHeaderStubCrc, fields.stubCrc);
    out.WriteAt(0, region.data(), region.size());
    return fields;
}

} // namespace

BuildResult BuildSelfExtractor(const BuildSettings& settings) {
    BuildPlan plan = PlanBuild(settings);
    OutputFile out(settings.output);
    Layout layout = WritePieces(plan, settings, out);
    BuildResult result;
    result.record = Seal(plan, settings, layout, out);
    result.entries = layout.entries;
    result.fileSize = out.Position();
    out.Commit();
    return result;
}

} // namespace sfxmake
