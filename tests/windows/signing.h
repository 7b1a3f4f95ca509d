// Signing a Windows self-extracting file as a distributor does, with osslsigncode and a
// self-signed certificate made for the test.
#pragma once

#include <string>

#include "support/process.h"
#include "support/temp_folder.h"

namespace tarvel_test {

// What signing needs and this machine lacks, or "".
inline std::string SigningToolsMissing() {
    for (const char* tool : {"osslsigncode", "openssl"})
        if (Shell(std::string("command -v ") + tool + " >/dev/null 2>&1") != 0)
            return std::string(tool) + " is not installed (tools/install-deps installs it)";
    return "";
}

// Signs file into signed with a certificate made in folder (cert.pem, key.pem); whether both
// steps succeeded.
inline bool SignFile(const TempFolder& folder, const std::string& file,
                     const std::string& signed_) {
    std::string key = folder / "key.pem", cert = folder / "cert.pem";
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
                       "'/CN=Tarvel Test Distributor' -keyout " +
                       Quoted(key) + " -out " + Quoted(cert) + " >/dev/null 2>&1";
    std::string sign = "osslsigncode sign -certs " + Quoted(cert) + " -key " + Quoted(key) +
                       " -n 'Tarvel test setup' -in " + Quoted(file) + " -out " + Quoted(signed_) +
                       " >/dev/null 2>&1";
    return Shell(make) == 0 && Shell(sign) == 0;
}

// osslsigncode's verdict on a signed file, with the test's certificate as the trusted root.
inline ShellRun VerifySignature(const TempFolder& folder, const std::string& signed_) {
    return Shell(folder.path().string(), "osslsigncode verify -CAfile " +
                                             Quoted(folder / "cert.pem") + " -in " +
                                             Quoted(signed_) + " 2>&1");
}

} // namespace tarvel_test
