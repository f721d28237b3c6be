#pragma once

// TestCertificate: a self-signed certificate for 127.0.0.1 and its private key, made fresh by a test
// (OpenSSL), so an https ad server is trusted by exactly the test that made it and by nothing else on
// the machine. A plain value; any thread may use it.

#include "platform/foundation/ErrorOr.h"

#include <string>

namespace adserver {

struct TestCertificate {
    std::string certificatePEM;
    std::string privateKeyPEM;

    // Valid from an hour ago for a day, for the IP address 127.0.0.1 (subject and alternative name).
    static platform::ErrorOr<TestCertificate> generate();
};

} // namespace adserver
