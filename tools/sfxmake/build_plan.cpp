#include "tools/sfxmake/build_plan.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

#include "archive/zip_records.h"
#include "platform/common/utf8.h"

#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/build_warnings.h"
#include "tools/sfxmake/entry_names.h"
#include "tools/sfxmake/program_kind.h"
#include "tools/sfxmake/reproducible.h"
#include "tools/sfxmake/sfx_record.h"
#include "tools/sfxmake/unix_mode.h"

namespace sfxmake {

namespace {

ProgramImage LoadProgram(const std::string& path) {
    InputFile file(path);
    // A self-extracting file given as the program is recognised by its filled-in record, so
    // more than the largest program is looked at.
    ProgramImage program;
    program.bytes.resize(
        static_cast<size_t>(std::min<uint64_t>(file.Size(), 2 * kLargestCoveredRegion)));
    file.ReadAt(0, program.bytes.data(), program.bytes.size());
    ProgramKind kind = IdentifyProgram(program.bytes.data(), program.bytes.size());
    program.kind = kind;
    size_t limit = kLargestCoveredRegion;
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

// Returns an empty block when all three texts are empty, so nothing is then added in front of the
// archive. A fault is thrown without a file name, and BuildError then shows the sentence alone.
std::vector<uint8_t> PackSettings(const tarvel::ConfigSettings& config) {
    std::vector<uint8_t> block;
    if (config.unzipToFolder.empty() && config.afterUnzipCommand.empty() &&
        config.startupMessage.empty())
        return block;
    std::string fault = tarvel::PackConfigBlock(config, block);
    if (!fault.empty()) throw BuildError("", fault);
    return block;
}

void CheckCoveredRegion(const BuildSettings& settings, const BuildPlan& plan) {
    size_t covered = plan.program.bytes.size() + plan.configBlock.size();
    size_t limit = kLargestCoveredRegion;
    if (covered > limit)
        throw BuildError(settings.program, "the program and the configuration block come to " +
                                               std::to_string(covered) + " bytes; at most " +
                                               std::to_string(limit) +
                                               " fit in front of the archive (" +
                                               std::to_string(covered - limit) + " too many)");
}

// Letters are lowered by ASCII arithmetic, independent of the locale: 'Z' is 90, and 90 + 32 gives
// 'z', so "A.ZIP" matches.
bool EndsWithZip(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".zip";
}

// Device and inode together identify a file, whatever path leads to it.
struct Identity {
    dev_t device;
    ino_t inode;
};

// stat follows symbolic links, so a link and its target yield the same identity, as do two hard
// links. A path that cannot be examined yields none.
std::optional<Identity> IdentityOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
}

// The output replaces its target; it must not be any of the files it is made from.
void CheckNotAnInput(const std::string& output, const std::vector<std::string>& inputs) {
    // An output that does not exist yet cannot be one of the inputs.
    std::optional<Identity> target = IdentityOf(output);
    if (!target) return;
    for (const std::string& input : inputs) {
        std::optional<Identity> other = IdentityOf(input);
        if (other && other->device == target->device && other->inode == target->inode)
            throw BuildError(output, "is also an input (" + input +
                                         "); the output must be a different file");
    }
}

// No stored date later than the moment, in the entry's headers or extra fields.
void ClampTimes(ArchiveEntry& entry, time_t latest) {
    // Date and time are clamped as a pair, since the time alone does not tell which moment is
    // later.
    DosTime when = ClampDosTime({entry.modDate, entry.modTime}, latest);
    entry.modDate = when.date;
    entry.modTime = when.time;
    entry.localExtra = ClampExtraTimes(entry.localExtra, latest);
    entry.centralExtra = ClampExtraTimes(entry.centralExtra, latest);
}

// An existing output is replaced only when it is a self-extracting file, or when told to: a text
// file given as the output by mistake, or an archive named before its self-extracting file, stays.
void CheckReplaceable(const std::string& output, bool force) {
    struct stat info;
    if (stat(output.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw BuildError(output, "is a folder; name the file to write, such as " + output +
                                     (output.back() == '/' ? "" : "/") + "setup.sfx");
    if (force || lstat(output.c_str(), &info) != 0) return;
    const std::string advice = "; give --force to replace it";
    if (!S_ISREG(info.st_mode))
        throw BuildError(output, "exists and is not a regular file" + advice);
    try {
        InputFile existing(output);
        std::vector<uint8_t> front(
            static_cast<size_t>(std::min<uint64_t>(existing.Size(), kLargestCoveredRegion)));
        existing.ReadAt(0, front.data(), front.size());
        size_t record = FindRecord(front.data(), front.size());
        if (record + sfx::kSfxHeaderSize <= front.size() &&
            ReadRecord(front.data() + record).zipStart != 0)
            return;
    } catch (const BuildError&) {
        throw BuildError(output, "exists and cannot be read to see what it is" + advice);
    }
    throw BuildError(output, "exists and is not a self-extracting file" + advice);
}

// Every name must fit the kind of program that writes it.
void CheckNameLengths(const BuildPlan& plan, const std::string& archive) {
    auto check = [&](const std::string& name, const std::string& where) {
        std::string problem = NameLengthProblem(name, plan.program.kind);
        if (!problem.empty()) throw BuildError(where, "entry \"" + name + "\" " + problem);
    };
    for (const InputEntry& item : plan.archive.entries)
        check(item.entry.name, archive);
    for (const FileInput& file : plan.files)
        check(file.entry.name, file.path);
}

// Two names that make one file on Windows: refused for Windows, where one would overwrite the
// other; a warning for Linux, whose files may be unpacked where names do not tell case apart.
void CheckCasePairs(const BuildPlan& plan, const BuildSettings& settings) {
    std::vector<std::string> names;
    for (const InputEntry& item : plan.archive.entries)
        names.push_back(item.entry.name);
    for (const FileInput& file : plan.files)
        names.push_back(file.entry.name);
    std::string pair = CasePair(names, plan.program.kind);
    if (pair.empty()) return;
    if (plan.program.kind == ProgramKind::kWindows)
        throw BuildError(settings.inputs[0], pair + "; the one would overwrite the other");
    if (settings.warn) settings.warn(pair);
}

std::vector<EntryFacts> FactsOf(const BuildPlan& plan) {
    std::vector<EntryFacts> facts;
    auto add = [&](const ArchiveEntry& entry, bool symbolicLink) {
        std::optional<uint16_t> mode = FindAsiUnixMode(entry.localExtra);
        bool falseMark =
            (entry.flags & zip::kFlagUtf8) != 0 && !win::utf8::IsValid(entry.name.c_str());
        facts.push_back(
            {entry.name, entry.IsFolder(), mode && (*mode & 0100) != 0, symbolicLink, falseMark});
    };
    for (const InputEntry& item : plan.archive.entries)
        add(item.entry, item.symbolicLink);
    for (const FileInput& file : plan.files)
        add(file.entry, false);
    return facts;
}

// Reads the inputs; returns the files the output is made from.
std::vector<std::string> ReadInputs(const BuildSettings& settings, BuildPlan& plan) {
    std::vector<std::string> readFrom = settings.settingFiles;
    readFrom.push_back(settings.program);
    if (IsArchiveInput(settings.inputs)) {
        plan.archiveFile = std::make_unique<InputFile>(settings.inputs[0]);
        plan.archive = ReadInputArchive(*plan.archiveFile);
        readFrom.push_back(settings.inputs[0]);
        plan.dataBytes = plan.archive.dataBytes;
        if (settings.sourceDateEpoch)
            for (InputEntry& item : plan.archive.entries)
                ClampTimes(item.entry, *settings.sourceDateEpoch);
    } else {
        plan.files = PlanFileInputs(settings.inputs, settings.sourceDateEpoch, settings.output,
                                    settings.warn);
        for (const FileInput& file : plan.files) {
            if (!file.path.empty()) readFrom.push_back(file.path);
            plan.dataBytes += file.size;
        }
    }
    return readFrom;
}

} // namespace

// True for a single input that ends in ".zip" and is not a folder. A missing "a.zip" still counts
// as an archive, while two ZIP files given together are packed as ordinary files.
bool IsArchiveInput(const std::vector<std::string>& inputs) {
    struct stat info;
    bool folder =
        inputs.size() == 1 && stat(inputs[0].c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return inputs.size() == 1 && EndsWithZip(inputs[0]) && !folder;
}

BuildPlan PlanBuild(const BuildSettings& settings) {
    if (settings.inputs.empty()) throw BuildError("", "no input given");
    BuildPlan plan;
    plan.program = LoadProgram(settings.program);
    plan.configBlock = PackSettings(settings.config);
    CheckCoveredRegion(settings, plan);
    CheckNotAnInput(settings.output, ReadInputs(settings, plan));
    CheckReplaceable(settings.output, settings.force);
    CheckNameLengths(plan, settings.inputs[0]);
    CheckCasePairs(plan, settings);
    if (settings.warn)
        for (const std::string& warning :
             BuildWarnings(FactsOf(plan), settings.config.afterUnzipCommand, plan.program.kind))
            settings.warn(warning);
    // Last, as it takes longest: every entry of an input archive is decoded once.
    if (plan.archiveFile) {
        if (settings.progress != nullptr) settings.progress->Begin(plan.dataBytes);
        CheckInputData(*plan.archiveFile, plan.archive, settings.compression, settings.progress);
        if (settings.progress != nullptr) settings.progress->End();
    }
    return plan;
}

} // namespace sfxmake
