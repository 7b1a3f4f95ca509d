#include "tools/sfxmake/sfx_builder.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

#include "tools/sfxmake/archive_writer.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/file_inputs.h"
#include "tools/sfxmake/input_archive.h"
#include "tools/sfxmake/output_file.h"
#include "tools/sfxmake/program_kind.h"

namespace sfxmake {

namespace {

// The program as built, with its record located and not yet filled in.
struct Program {
    std::vector<uint8_t> bytes;
    size_t record = 0;
    size_t largestCoveredRegion = 0; // by the program's kind
};

Program LoadProgram(const std::string& path) {
    InputFile file(path);
    // A self-extracting file given as the program is recognised by its filled-in record, so
    // more than the largest program is looked at.
    Program program;
    program.bytes.resize(
        static_cast<size_t>(std::min<uint64_t>(file.Size(), 2 * kLargestCoveredRegion)));
    file.ReadAt(0, program.bytes.data(), program.bytes.size());
    ProgramKind kind = IdentifyProgram(program.bytes.data(), program.bytes.size());
    program.largestCoveredRegion = sfx::LargestCoveredRegion(kind);
    size_t limit = program.largestCoveredRegion;
    std::string tooLarge =
        "is " + std::to_string(file.Size()) +
        " bytes; everything in front of the archive must fit in " + std::to_string(limit) +
        " bytes (" + std::to_string(file.Size() > limit ? file.Size() - limit : 0) + " too many)";
    program.record = FindRecord(program.bytes.data(), program.bytes.size());
    if (program.record + sfx::kSfxHeaderSize > program.bytes.size()) {
        if (file.Size() > limit) throw BuildError(path, tooLarge);
        throw BuildError(
            path, "holds no self-extractor header record; it is not the self-extractor program");
    }
    RecordFields fields = ReadRecord(program.bytes.data() + program.record);
    if (fields.stubCrc != 0 || fields.zipStart != 0 || fields.configOffset != 0 ||
        fields.endRecordOffset != 0 || fields.use3dControls != 0)
        throw BuildError(path, "is already a self-extracting file; give the program as built");
    if (file.Size() > limit) throw BuildError(path, tooLarge);
    std::string misplaced =
        CheckRecordPlace(kind, program.bytes.data(), program.bytes.size(), program.record);
    if (!misplaced.empty()) throw BuildError(path, misplaced);
    return program;
}

bool EndsWithZip(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".zip";
}

struct Identity {
    dev_t device;
    ino_t inode;
    std::string path;
};

std::optional<Identity> IdentityOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino, path};
}

// The output replaces its target; it must not be any of the files it is made from.
void CheckNotAnInput(const std::string& output, const std::vector<std::string>& inputs) {
    std::optional<Identity> target = IdentityOf(output);
    if (!target) return;
    for (const std::string& input : inputs) {
        std::optional<Identity> other = IdentityOf(input);
        if (other && other->device == target->device && other->inode == target->inode)
            throw BuildError(output, "is also an input (" + input +
                                         "); the output must be a different file");
    }
}

} // namespace

bool IsArchiveInput(const std::vector<std::string>& inputs) {
    struct stat info;
    bool folder =
        inputs.size() == 1 && stat(inputs[0].c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return inputs.size() == 1 && EndsWithZip(inputs[0]) && !folder;
}

BuildResult BuildSelfExtractor(const BuildSettings& settings) {
    if (settings.inputs.empty()) throw BuildError("", "no input given");
    Program program = LoadProgram(settings.program);
    std::vector<uint8_t> block;
    const tarvel::ConfigSettings& config = settings.config;
    if (!config.unzipToFolder.empty() || !config.afterUnzipCommand.empty() ||
        !config.startupMessage.empty()) {
        std::string fault = tarvel::PackConfigBlock(config, block);
        if (!fault.empty()) throw BuildError("", fault);
    }
    size_t covered = program.bytes.size() + block.size();
    size_t limit = program.largestCoveredRegion;
    if (covered > limit)
        throw BuildError(settings.program, "the program and the configuration block come to " +
                                               std::to_string(covered) + " bytes; at most " +
                                               std::to_string(limit) +
                                               " fit in front of the archive (" +
                                               std::to_string(covered - limit) + " too many)");

    // Every input is read and checked before the output exists.
    std::optional<InputFile> archiveFile;
    InputArchive archive;
    std::vector<FileInput> files;
    std::vector<std::string> readFrom = settings.settingFiles;
    readFrom.push_back(settings.program);
    uint64_t total = 0;
    if (IsArchiveInput(settings.inputs)) {
        archiveFile.emplace(settings.inputs[0]);
        archive = ReadInputArchive(*archiveFile);
        readFrom.push_back(settings.inputs[0]);
        total = archive.dataBytes;
    } else {
        files = PlanFileInputs(settings.inputs);
        for (const FileInput& file : files) {
            if (!file.path.empty()) readFrom.push_back(file.path);
            total += file.size;
        }
    }
    CheckNotAnInput(settings.output, readFrom);

    OutputFile out(settings.output);
    RecordFields fields;
    out.Write(program.bytes);
    if (!block.empty()) {
        fields.configOffset = static_cast<uint32_t>(out.Position());
        out.Write(block);
    }
    fields.zipStart = static_cast<uint32_t>(out.Position());

    if (settings.progress != nullptr) settings.progress->Begin(total);
    ArchiveWriter writer(out);
    if (archiveFile) {
        for (const InputEntry& item : archive.entries) {
            if (item.entry.IsFolder()) {
                writer.Add(item.entry);
                continue;
            }
            writer.Add(item.entry, [&](OutputFile& to, ArchiveEntry& entry) {
                CopyData(*archiveFile, item.dataOffset, entry.compressedSize, to,
                         settings.progress);
            });
        }
    } else {
        for (const FileInput& file : files) {
            if (file.path.empty()) {
                writer.Add(file.entry);
                continue;
            }
            writer.Add(file.entry, [&](OutputFile& to, ArchiveEntry& entry) {
                WriteFileData(file.path, to, entry, settings.compression, settings.progress);
            });
        }
    }
    uint64_t endRecord = writer.Finish(archive.comment);
    if (settings.progress != nullptr) settings.progress->End();

    // The fields first, then the CRC over the region as it now stands.
    if (settings.endRecordProbe) fields.endRecordOffset = static_cast<uint32_t>(endRecord);
    fields.use3dControls = settings.use3dControls ? 1 : 0;
    std::vector<uint8_t> region = program.bytes;
    region.insert(region.end(), block.begin(), block.end());
    WriteRecord(region.data() + program.record, fields);
    fields.stubCrc = CoveredRegionCrc(region.data(), region.size(), program.record);
    Store32(region.data() + program.record + sfx::kHeaderStubCrc, fields.stubCrc);
    out.WriteAt(0, region.data(), region.size());

    BuildResult result;
    result.record = fields;
    result.entries = writer.EntryCount();
    result.fileSize = out.Position();
    out.Commit();
    return result;
}

} // namespace sfxmake
