/*
 * Runs a program from a list of steps and collects what came of it. RunScript writes the steps to
 * a temporary file, names that file and the transcript in environment variables, and hands over to
 * RunProgram. The resulting ScriptRun is what Has, Joined and ExpectStepsFitted then examine.
 */
#include "support/script_run.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace tarvel_test {

Program Native(const std::string& path) {
    return {{path}};
}

bool ScriptRun::Has(const std::string& line) const {
    for (const std::string& l : transcript)
        if (l == line) return true;
    return false;
}

std::string ScriptRun::Joined() const {
    std::string all;
    for (const std::string& l : transcript)
        all += l + "\n";
    return all;
}

ScriptRun RunScript(const Program& program, const std::string& steps, const std::string& folder,
                    const std::map<std::string, std::string>& environment,
                    unsigned timeoutSeconds) {
    // Must outlive the run, since the transcript is read from it before the return.
    TempFolder files;
    std::string script = files / "steps", transcript = files / "transcript";
    WriteFile(script, steps);
    std::map<std::string, std::string> settings = program.environment;
    settings["TARVEL_SFX_UI"] = "script";
    settings["TARVEL_SFX_SCRIPT"] = script;
    settings["TARVEL_SFX_TRANSCRIPT"] = transcript;
    // Applied last, so a caller's setting replaces one of the program's or one of the three above.
    for (const auto& [name, value] : environment)
        settings[name] = value;
    ProgramRun ran = RunProgram(program.command, folder, settings, timeoutSeconds);
    if (ran.signal != 0)
        ADD_FAILURE() << (program.command.empty() ? "" : program.command.back())
                      << " died of signal " << ran.signal;
    ScriptRun run;
    run.exitCode = ran.exitCode;
    // A program that ended before writing a transcript leaves no file, which reads as empty text.
    run.transcript = TranscriptLines(ReadText(transcript));
    run.stderrText = ran.err;
    return run;
}

void ExpectStepsFitted(const ScriptRun& run, const std::string& label) {
    for (const std::string& line : LinesStarting(run.transcript, "script-error"))
        ADD_FAILURE() << label << (label.empty() ? "" : ": ") << line << "\n" << run.Joined();
}

} // namespace tarvel_test
