// The test program: every test, then the end of the sessions the session tests share (before
// the program's static objects go, which the session's sound and pictures still use).
#include "SessionFixture.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    SessionTest::endSharedSessions();
    return status;
}
