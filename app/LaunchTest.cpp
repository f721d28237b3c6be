// What the app's executable maps before main(): GTK, but none of the libraries it loads from modules of
// its own on first use: neither web engine, which load with the first web view (after the first frame),
// nor GStreamer, which loads as the first sound plays, nor libsoup (with its HTTP/2 and Kerberos
// libraries) and OpenSSL, which the SDK's warm-ups load off the main thread (libsoup after the first
// frame, OpenSSL while the window opens).

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The libraries the dynamic loader would map for the app, as ldd lists them.
std::string librariesLoadedBeforeMain()
{
    char* argv[] = {const_cast<char*>(TPC_APP_EXECUTABLE), nullptr};
    gchar** environment = g_environ_setenv(g_get_environ(), "LD_TRACE_LOADED_OBJECTS", "1", TRUE);
    gchar* output = nullptr;
    GError* error = nullptr;
    int status = -1;
    bool ran = g_spawn_sync(nullptr, argv, environment, G_SPAWN_DEFAULT, nullptr, nullptr, &output, nullptr,
                            &status, &error);
    g_strfreev(environment);
    EXPECT_TRUE(ran) << (error ? error->message : "");
    g_clear_error(&error);
    std::string text = output ? output : "";
    g_free(output);
    return text;
}

TEST(LaunchTest, TheAppMapsNoLibraryItLoadsOnFirstUseBeforeMain)
{
    auto libraries = librariesLoadedBeforeMain();
    ASSERT_NE(libraries.find("libgtk-4.so"), std::string::npos) << libraries;
    for (const char* library :
         {"libwebkitgtk", "libjavascriptcoregtk", "libgstreamer", "libsoup", "libkrb5", "libcrypto.so"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(libraries.find(library), std::string::npos) << libraries;
    }
}

} // namespace
