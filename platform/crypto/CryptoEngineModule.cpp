// The crypto engine's module: built as a shared module of its own and linked with OpenSSL.
#include "platform/crypto/OpenSSLSetUp.h"

extern "C" __attribute__((visibility("default"))) const platform::CryptoEngineFunctions*
tpc_crypto_engine_functions()
{
    static const platform::CryptoEngineFunctions functions{
        sizeof(platform::CryptoEngineFunctions), TPC_CRYPTO_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_ADDRESS)};
    return &functions;
}
