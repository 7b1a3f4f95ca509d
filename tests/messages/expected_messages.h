// The texts that the program must show, word for word, by message id; shared by the tests of the
// packed table and of the loaded one.
#pragma once

#include <string>

struct ExpectedMessage {
    unsigned id;
    const char* text; // OEM form, as stored
};

// Messages 16 and 28 are ours to word; they are checked by their shape instead.
inline constexpr ExpectedMessage kExpectedMessages[] = {
    {0, "Abort unzip operation?"},
    {1, "File %s is in use by the system.  Skipping ..."},
    {2, "Unzip Aborted"},
    {3, "Error running command %s"},
    {4, "Error changing to \"Unzip To\" directory"},
    {5, "File %s already exists.  Overwrite file?"},
    {6, "No directory specified."},
    {7, ""},
    {8, "\\TEMP"},
    {9, "TEMP="},
    {10, "%u files unzipped successfully"},
    {11, "To unzip all files in %s to the specified directory press the Unzip button."},
    {12, "Tarvel"},
    {13, "extensions"},
    {14, "When Done Unzipping &Run: "},
    {15, ""},
    {17, "Can't create output file: %s"},
    {18, "Unsupported compression method"},
    {19, "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file transfer "
         "error."},
    {20, "Invalid ZIP header.  Possible cause: file transfer error."},
    {21, "Could not create %s - aborting unzip operation"},
    {22, "Unzipping %s"},
    {23, "Error writing to %s.  Possible cause: disk full."},
    {24, "Error reading %s.  Possible cause: bad disk or file transfer error."},
    {25, "I/O error on file.  Possible cause: file transfer error."},
    {26,
     "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to the directory "
     "specified in the \"Unzip To Directory\" field. This directory will be created if it does not "
     "exist.\n\nYou can also unzip this file with a standard zip utility like Tarvel or PKUNZIP."},
    {27, "ZIP is damaged or has been changed since it was created"},
    {29, "Folder %s belongs to another user or others may change it - aborting unzip operation"},
    {30, "Too many open files to create %s - aborting unzip operation"},
};

// Message 16: the fixed first sentence, an empty line, then one paragraph of our own.
inline void ExpectArchiverNotFoundShape(const std::string& text) {
    const std::string first = "Tarvel not found on your system.\n\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    std::string paragraph = text.substr(first.size());
    EXPECT_GT(paragraph.size(), 40u) << "a description of the archiver and how to get it";
    EXPECT_EQ(paragraph.find('\n'), std::string::npos) << "one paragraph";
    EXPECT_EQ(paragraph.find("://"), std::string::npos) << "no web address";
    EXPECT_EQ(paragraph.find("www."), std::string::npos) << "no web address";
}

// Message 28: the product name and its version on the first line, then a notice.
inline void ExpectAboutShape(const std::string& text) {
    const std::string first = std::string("Tarvel Self-Extractor ") + TARVEL_VERSION + "\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_GT(text.size(), first.size() + 20) << "a notice follows the first line";
    EXPECT_EQ(text.find('\r'), std::string::npos);
}
