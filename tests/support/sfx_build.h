// Self-extracting files made with the builder, as a person makes them.
#pragma once

#include <string>
#include <vector>

namespace tarvel_test {

// The builder's settings that tests use.
struct SfxOptions {
    std::string folder;  // the proposed Unzip To folder
    std::string command; // the command to run after unzipping
    std::string message; // the start-up message
    bool threeD = false; // false: --plain, the flat look these tests were written for

    SfxOptions& Folder(const std::string& value) {
        folder = value;
        return *this;
    }
    SfxOptions& Command(const std::string& value) {
        command = value;
        return *this;
    }
    SfxOptions& Message(const std::string& value) {
        message = value;
        return *this;
    }
    SfxOptions& ThreeD() {
        threeD = true;
        return *this;
    }
};

// Builds output from the inputs (one .zip archive, or files and folders to zip) and returns its
// path. Fails the test when the builder does.
std::string BuildSfx(const std::string& output, const std::vector<std::string>& inputs,
                     const SfxOptions& options = {});

} // namespace tarvel_test
