// The main of every test program: a run that names a child body runs that body alone, before the
// test framework or any thread starts; any other run runs the tests, with failures of the
// processes they start added to the running test.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define LUMA_LEAK_CHECK_AT_END 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMA_LEAK_CHECK_AT_END 1
#endif
#endif
#ifdef LUMA_LEAK_CHECK_AT_END
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::string runningTest()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : program_invocation_short_name;
}

void addTestFailure(const std::string& message, const std::source_location& where)
{
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << message;
}

} // namespace

int main(int argc, char** argv)
{
    runChildIfAsked(argc, argv);
    setProcessCallerName(runningTest);
    setProcessFailureReporter(addTestFailure);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef LUMA_LEAK_CHECK_AT_END
    // Leaks are looked for here, while the threads the tests leave behind (a GL driver's workers,
    // a client's) are at rest: at exit some of them are being torn down, and the leak checker's
    // thread stopper has crashed on such a thread after every test had passed.
    __lsan_do_leak_check();
#endif
    return result;
}
