// The program as start-up leaves it, around a self file of the test's making: the CRC-32 table,
// the three blocks and the message table, and a file that holds some stub bytes and then the
// archive, with zipStart pointing at it. Each run is one unzip run as the dialog starts it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace fixture {

using namespace tarvel_test;

class SelfExtractor {
  public:
    // Questions are answered by the script front end with steps; without a step for it, a box
    // takes its Escape answer (Cancel, or OK where it has no Cancel).
    explicit SelfExtractor(const TempFolder& temp, const std::string& steps = "");
    ~SelfExtractor(); // shuts down as the program does
    SelfExtractor(const SelfExtractor&) = delete;
    SelfExtractor& operator=(const SelfExtractor&) = delete;
    // Writes the self file (prefix stub bytes, then archive) and opens it as the program does.
    void Open(const Bytes& archive, uint32_t prefix = 100);
    // Points the record's zipStart somewhere else, as a damaged record would.
    void MoveZipStart(uint32_t zipStart);
    // One unzip run into folder (ANSI form); returns the code of ExtractAll.
    int Run(const std::string& folder, bool overwrite = true);
    const std::string& selfFilePath() const { return selfPath_; }
    // The texts of the message boxes shown so far, in order.
    std::vector<std::string> Boxes() const;
    // Ends the script and returns its complaints: steps that did not fit what was shown, and
    // steps never taken.
    std::vector<std::string> ScriptErrors() const;

  private:
    std::string selfPath_;
    std::string transcript_;
    std::vector<std::string> Transcript() const;
    void FinishScript() const;
};

// The path of the running test program, which counts as a loaded module.
std::string RunningProgram();
// Bytes that do not compress well and differ from run to run of the pattern.
std::string Noise(size_t size, uint32_t seed);

} // namespace fixture
