#pragma once

namespace tarnwick::test {

// Made once for the tests that serve https on loopback: valid for 127.0.0.1 for a hundred
// years, and its own authority, so that only a test that trusts it reaches such a server.
inline constexpr char testServerCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATagAwIBAgIUJV0CLXceft5H4N/ddp3ZiNo/+GkwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNTE0MjQyOVoYDzIxMjYxMTIx
MTQyNDI5WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATks5sb1FhB+ru+ImGmXiGOt/iOCsV1YeBjK4wYU+wYduXYwdao2l78
QMa91p6rMaTioUo7GlqKNO2fIhsi85CJo2QwYjAdBgNVHQ4EFgQUCiKOaVScC1G3
CoVR0cHvmb70Tu0wHwYDVR0jBBgwFoAUCiKOaVScC1G3CoVR0cHvmb70Tu0wDwYD
VR0RBAgwBocEfwAAATAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0kAMEYC
IQCGCTJTFLRy4X47WN7gRGfhYRAL0K+QwMSUw5wlsyzG0gIhAKMDctoLlKx4Kw/C
EWhZf+1ghBQebZZpD4F1S6uLywIR
-----END CERTIFICATE-----
)";
inline constexpr char testServerKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgauf/rG78ThYdxd/a
+ejyjtGkDafAYyuEemcfIhwbGW2hRANCAATks5sb1FhB+ru+ImGmXiGOt/iOCsV1
YeBjK4wYU+wYduXYwdao2l78QMa91p6rMaTioUo7GlqKNO2fIhsi85CJ
-----END PRIVATE KEY-----
)";

} // namespace tarnwick::test
