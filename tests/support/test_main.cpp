// The main of every test program: a run that names a child body runs that body alone, before the
// test framework or any thread starts; any other run runs the tests, with failures of the
// processes they start added to the running test.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
