#include "tools/sfxmake/sfx_builder.h"

#include <algorithm>
#include <zlib.h>

#include "archive/zip_records.h"
#include "startup/pe_image.h"
#include "tools/sfxmake/archive_writer.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/ordered_work.h"
#include "tools/sfxmake/output_file.h"
#include "tools/sfxmake/pe_checksum.h"

namespace sfxmake {

namespace {

// Windows starts no program file of this size or more (README, "Windows self-extracting files").
constexpr uint64_t kWindowsProgramLimit = uint64_t{1} << 32;

// Where the write step put the pieces.
struct Layout {
    RecordFields record; // zipStart and configOffset, and the end record's offset
    uint64_t endRecord = 0;
    uint64_t entries = 0;
};

void WriteArchiveEntries(const BuildPlan& plan, const BuildSettings& settings,
                         ArchiveWriter& writer) {
    for (const InputEntry& item : plan.archive.entries) {
        if (item.entry.IsFolder()) {
            writer.Add(item.entry);
            continue;
        }
        // The callback copies compressedSize bytes from the source archive and leaves the entry as
        // the plan has it, with no new compression or CRC.
        writer.Add(item.entry, [&](OutputFile& to, ArchiveEntry& entry) {
            CopyData(*plan.archiveFile, item.source.offset, entry.compressedSize, to,
                     settings.progress);
        });
    }
}

// The files zipped in pieces on every thread (entry_data.h), written in order as they come back;
// folder entries take their places between them.
class FileWriter {
  public:
    FileWriter(const BuildPlan& plan, const BuildSettings& settings, ArchiveWriter& writer,
               OutputFile& out)
        : plan_(plan), settings_(settings), writer_(writer), out_(out) {}

    void WriteAll() {
        // A piece's file number counts only entries with data, and this list leads back to the
        // plan. For folder, a, folder, b it holds 1 and 3, so file number 1 means plan entry 3.
        std::vector<size_t> files; // the plan's entries that have data
        std::vector<uint64_t> sizes;
        for (size_t i = 0; i < plan_.files.size(); ++i) {
            if (plan_.files[i].path.empty()) continue;
            files.push_back(i);
            sizes.push_back(plan_.files[i].size);
        }
        const CompressionOptions& options = settings_.compression;
        std::vector<FilePiece> pieces = PlanPieces(sizes, options);
        unsigned threads = options.threads != 0 ? options.threads : DefaultThreads();
        // Room for a few pieces per thread, however large: raw and packed bytes.
        uint64_t budget = std::max<uint64_t>(uint64_t{256} << 20, 4 * threads * kBlockSize);
        // Take changes the members and the output without a lock, so it has to run for one piece
        // at a time, in index order. The compression step only reads shared state.
        RunInOrder<CompressedPiece>(
            pieces.size(), threads, budget, [&](size_t i) { return 2 * pieces[i].length; },
            [&](size_t i) {
                return CompressPiece(plan_.files[files[pieces[i].file]].path, pieces[i], options);
            },
            [&](size_t i, CompressedPiece& piece) {
                Take(files[pieces[i].file], pieces[i], piece);
            });
        // Folders behind the last file have no later piece to bring them in; in a plan of folders
        // alone, this call adds them all.
        AddFoldersBefore(plan_.files.size());
    }

  private:
    // Adds every entry from next_ up to file as one without data. That is right only while each
    // file with data, an empty one too, has a piece that is last and so moves next_ past it.
    void AddFoldersBefore(size_t file) {
        for (; next_ < file; ++next_)
            writer_.Add(plan_.files[next_].entry);
    }

    void Take(size_t file, const FilePiece& where, CompressedPiece& piece) {
        const FileInput& input = plan_.files[file];
        if (where.first) {
            AddFoldersBefore(file);
            entry_ = input.entry;
            // The planned size decides whether the header takes ZIP64 sizes: the data can grow
            // past it only so far, never across the 32-bit limit (entry_data.h), and DEFLATE
            // that does not make it smaller is stored.
            entry_.uncompressedSize = entry_.compressedSize = input.size;
            writer_.Begin(entry_);
            dataStart_ = out_.Position();
            crc_ = 0;
            size_ = 0;
        } else if (piece.dictionary.size() > tail_.size() ||
                   !std::equal(piece.dictionary.begin(), piece.dictionary.end(),
                               tail_.end() -
                                   static_cast<std::ptrdiff_t>(piece.dictionary.size()))) {
            throw BuildError(input.path, "changed while it was being read");
        }
        out_.Write(piece.bytes);
        crc_ =
            static_cast<uint32_t>(crc32_combine(crc_, piece.crc, static_cast<z_off_t>(piece.size)));
        size_ += piece.size;
        tail_ = std::move(piece.tail);
        if (settings_.progress != nullptr) settings_.progress->Advance(piece.size);
        if (!where.last) return;
        entry_.crc32 = crc_;
        entry_.uncompressedSize = size_;
        entry_.method = where.whole ? piece.method : zip::kMethodDeflated;
        uint64_t packed = out_.Position() - dataStart_;
        if (!where.whole && packed >= size_) {
            // DEFLATE did not help: store the bytes instead.
            out_.TruncateTo(dataStart_);
            StoreFile(input.path, size_, crc_, out_);
            entry_.method = zip::kMethodStored;
            packed = size_;
        }
        entry_.compressedSize = packed;
        writer_.End(entry_);
        next_ = file + 1;
    }

    const BuildPlan& plan_;
    const BuildSettings& settings_;
    ArchiveWriter& writer_;
    OutputFile& out_;
    size_t next_ = 0; // the first entry of the plan not yet written
    ArchiveEntry entry_;
    uint64_t dataStart_ = 0;
    uint32_t crc_ = 0;
    uint64_t size_ = 0;
    std::vector<uint8_t> tail_;
};

void WriteEntries(const BuildPlan& plan, const BuildSettings& settings, ArchiveWriter& writer,
                  OutputFile& out) {
    if (plan.archiveFile)
        WriteArchiveEntries(plan, settings, writer);
    else
        FileWriter(plan, settings, writer, out).WriteAll();
}

// The program, the block and the archive, end to end.
Layout WritePieces(const BuildPlan& plan, const BuildSettings& settings, OutputFile& out) {
    Layout layout;
    out.Write(plan.program.bytes);
    if (!plan.configBlock.empty()) {
        // Set only when there is a block; Inspect takes an offset of 0 to mean none. A real offset
        // is not 0, because the program comes first.
        layout.record.configOffset = static_cast<uint32_t>(out.Position());
        out.Write(plan.configBlock);
    }
    layout.record.zipStart = static_cast<uint32_t>(out.Position());
    if (settings.progress != nullptr) settings.progress->Begin(plan.dataBytes);
    ArchiveWriter writer(out);
    WriteEntries(plan, settings, writer, out);
    layout.endRecord = writer.Finish(plan.archive.comment);
    if (settings.progress != nullptr) settings.progress->End();
    layout.entries = writer.EntryCount();
    return layout;
}

// The record's fields first, then the CRC over the covered region as it now stands.
RecordFields Seal(const BuildPlan& plan, const BuildSettings& settings, const Layout& layout,
                  OutputFile& out) {
    RecordFields fields = layout.record;
    // In a file of 4 GiB or more, the offset's low 32 bits (sfx::EndRecordPlace). Where they are
    // all zero, the probe is skipped.
    if (settings.endRecordProbe) fields.endRecordOffset = static_cast<uint32_t>(layout.endRecord);
    fields.use3dControls = settings.use3dControls ? 1 : 0;
    // OutputFile cannot read back, so the bytes in front of zipStart are put together again in
    // memory, in the order WritePieces wrote them.
    std::vector<uint8_t> region = plan.program.bytes;
    region.insert(region.end(), plan.configBlock.begin(), plan.configBlock.end());
    WriteRecord(region.data() + plan.program.record, fields);
    fields.stubCrc = CoveredRegionCrc(region.data(), region.size(), plan.program.record);
    // Only the CRC field is stored here; another change to the region after the CRC was taken
    // would make it wrong.
    Store32(region.data() + plan.program.record + sfx::kHeaderStubCrc, fields.stubCrc);
    out.WriteAt(0, region.data(), region.size());
    return fields;
}

// A PE program's CheckSum, over the whole file as it now stands: written last, as the self-check
// leaves the field out.
void WritePeCheckSum(const BuildPlan& plan, OutputFile& out) {
    if (plan.program.kind != ProgramKind::kWindows) return;
    const std::vector<uint8_t>& program = plan.program.bytes;
    uint32_t at =
        pe::FindSigningFields(program.data(), static_cast<uint32_t>(program.size())).checkSum;
    if (at == 0) return;
    PeCheckSum sum(at);
    std::vector<uint8_t> chunk(size_t{1} << 20);
    for (uint64_t done = 0; done < out.Position();) {
        size_t count = static_cast<size_t>(std::min<uint64_t>(chunk.size(), out.Position() - done));
        out.ReadAt(done, chunk.data(), count);
        sum.Add(chunk.data(), count);
        done += count;
    }
    uint8_t value[4];
    Store32(value, sum.Value());
    out.WriteAt(at, value, sizeof value);
}

} // namespace

BuildResult BuildSelfExtractor(const BuildSettings& settings) {
    BuildPlan plan = PlanBuild(settings);
    OutputFile out(settings.output);
    Layout layout = WritePieces(plan, settings, out);
    BuildResult result;
    result.record = Seal(plan, settings, layout, out);
    WritePeCheckSum(plan, out);
    result.entries = layout.entries;
    result.fileSize = out.Position();
    if (plan.program.kind == ProgramKind::kWindows && result.fileSize >= kWindowsProgramLimit &&
        settings.warn)
        settings.warn("the file is " + std::to_string(result.fileSize) +
                      " bytes; Windows starts no program file of 4 GiB (" +
                      std::to_string(kWindowsProgramLimit) +
                      " bytes) or more, so there it can only be unpacked with a ZIP tool");
    out.Commit();
    return result;
}

} // namespace sfxmake
