/*
 * Checks the flat calls that work without a loaded document: the counted version and date strings,
 * the error text, and the results of calls made while nothing is loaded. No test here loads a
 * document, so the "readFile first" message is the expected outcome. The test for an empty error
 * text holds only while no earlier failure has left a message behind.
 */
#include <cstring>

#include "support/fixture.h"

using namespace zqbtest;

class FrameTest : public LibraryTest {};

TEST_F(FrameTest, FixedCountedStrings) {
    EXPECT_EQ(counted(ZQB_getVersion()), "3.5.1.1");
    EXPECT_EQ(countOf(ZQB_getVersion()), 7u);
    EXPECT_EQ(counted(ZQB_getDate()), "03/01/07");
    EXPECT_EQ(countOf(ZQB_getDate()), 8u);
}

TEST_F(FrameTest, LastErrorIsEmptyBeforeAnyFailure) {
    const char *error = ZQB_getLastError();
    EXPECT_EQ(countOf(error), 0u);
    EXPECT_STREQ(error, "");
}

TEST_F(FrameTest, NoDocumentMessageStaysAfterLaterSuccess) {
    EXPECT_EQ(ZQB_writeFile(""), 0);
    EXPECT_EQ(lastError(), "Execute, successfully, ZQB_readFile first. PLEASE!");
    EXPECT_EQ(ZQB_reset(), 1);
    // A successful call in between must not clear the message.
    EXPECT_EQ(counted(ZQB_getVersion()), "3.5.1.1");
    EXPECT_EQ(lastError(), "Execute, successfully, ZQB_readFile first. PLEASE!");
}

TEST_F(FrameTest, ResetWithoutDocumentChangesNothing) {
    EXPECT_EQ(ZQB_reset(), 1);
    EXPECT_EQ(ZQB_reset(), 1);
    EXPECT_EQ(ZQB_getStream(), nullptr);
    EXPECT_EQ(lastError(), "Execute, successfully, ZQB_readFile first. PLEASE!");
}

TEST_F(FrameTest, RegistrationEntriesAndClass) {
    EXPECT_EQ(DllRegisterServer(), 1);
    EXPECT_EQ(DllUnregisterServer(), 1);
    CZQBDLL a, b;
    EXPECT_EQ(&(a = b), &a);
}

TEST_F(FrameTest, ErrorTextIsCutToItsBuffer) {
    const std::string longName(300, 'x');
    EXPECT_EQ(ZQB_getFrstGroup(longName.c_str(), 1), 0);
    const std::string message = lastError();
    EXPECT_LE(message.size(), 255u);
    EXPECT_EQ(message.size(), std::strlen(ZQB_getLastError()));
}
