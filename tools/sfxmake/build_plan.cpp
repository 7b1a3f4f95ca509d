#include "tools/sfxmake/build_plan.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/program_kind.h"
#include "tools/sfxmake/sfx_record.h"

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
    size_t limit = plan.program.largestCoveredRegion;
    if (covered > limit)
        throw BuildError(settings.program, "the program and the configuration block come to " +
                                               std::to_string(covered) + " bytes; at most " +
                                               std::to_string(limit) +
                                               " fit in front of the archive (" +
                                               std::to_string(covered - limit) + " too many)");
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
};

std::optional<Identity> IdentityOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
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

// Reads the inputs; returns the files the output is made from.
std::vector<std::string> ReadInputs(const BuildSettings& settings, BuildPlan& plan) {
    std::vector<std::string> readFrom = settings.settingFiles;
    readFrom.push_back(settings.program);
    if (IsArchiveInput(settings.inputs)) {
        plan.archiveFile = std::make_unique<InputFile>(settings.inputs[0]);
        plan.archive = ReadInputArchive(*plan.archiveFile);
        readFrom.push_back(settings.inputs[0]);
        plan.dataBytes = plan.archive.dataBytes;
        // Every entry is decoded once before anything is written.
        if (settings.progress != nullptr) settings.progress->Begin(plan.dataBytes);
        CheckInputData(*plan.archiveFile, plan.archive, settings.compression.wholeFileLimit,
                       settings.progress);
        if (settings.progress != nullptr) settings.progress->End();
    } else {
        plan.files = PlanFileInputs(settings.inputs);
        for (const FileInput& file : plan.files) {
            if (!file.path.empty()) readFrom.push_back(file.path);
            plan.dataBytes += file.size;
        }
    }
    return readFrom;
}

} // namespace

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
    return plan;
}

} // namespace sfxmake
