// SPDX-License-Identifier: MIT
// A library that no program links: a test's child loads it with dlopen to
// gain one module while it runs.
extern "C" int vellmark_test_plugin_answer() {
    return 42;
}
