/*
 * Holds the crypto engine module and loads it once, setting OpenSSL up inside the same one-time
 * step.
 */
#include "platform/crypto/OpenSSLSetUp.h"

namespace platform {

namespace {

constinit SharedModule s_module({"libtpc_crypto_engine.so", "tpc_crypto_engine_functions",
                                 sizeof(CryptoEngineFunctions), "The crypto engine module ",
                                 "TPCCryptoEngineErrorDomain"});

} // namespace

const CryptoEngineFunctions* setUpOpenSSL()
{
    // The static's initialiser runs once even under concurrent first calls; a failed load or init
    // caches null for good.
    static const CryptoEngineFunctions* const openSSL = []() -> const CryptoEngineFunctions* {
        auto table = s_module.load();
        if (table.isError())
            return nullptr;
        const auto* functions = static_cast<const CryptoEngineFunctions*>(table.value());
        // OPENSSL_INIT_NO_ATEXIT stops OpenSSL's own teardown at exit.
        return functions->OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1 ? functions : nullptr;
    }();
    return openSSL;
}

const CryptoEngineFunctions& openSSL()
{
    return *static_cast<const CryptoEngineFunctions*>(s_module.table());
}

} // namespace platform
