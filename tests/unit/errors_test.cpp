#include "core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(ErrorsTest, TextFormsAreWhatTheUserSees)
{
    const struct {
        QString actual;
        QString expected;
    } cases[] = {
        {PlainError("切换账号失败。").text(), "Exception: 切换账号失败。"},
        {StateError("无法读取用户目录。").text(), "Bad state: 无法读取用户目录。"},
        {ArgumentError(QStringLiteral("uid"), "账号 uid 包含非法路径字符。", QStringLiteral("../x")).text(),
         "Invalid argument (uid): 账号 uid 包含非法路径字符。: \"../x\""},
        {ArgumentError(std::nullopt, "授权凭据为空。").text(), "Invalid argument: 授权凭据为空。"},
        {FileSystemError("未找到 workbuddy.db", QStringLiteral("/h/.workbuddy/workbuddy.db")).text(),
         "FileSystemException: 未找到 workbuddy.db, path = '/h/.workbuddy/workbuddy.db'"},
        {FileSystemError("Exists failed", QStringLiteral("/a"), OsError::fromErrno(EACCES)).text(),
         "FileSystemException: Exists failed, path = '/a' (OS Error: Permission denied, errno = 13)"},
        {FileSystemError("会话同步备份未生成").text(), "FileSystemException: 会话同步备份未生成"},
        {CryptoError("密文校验失败：数据被篡改或 DEK 不匹配。").text(),
         "CryptoException: 密文校验失败：数据被篡改或 DEK 不匹配。"},
    };
    for (const auto &[actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST(ErrorsTest, WhatCarriesTheTextAndForeignErrorsKeepTheirs)
{
    const StateError error("坏了");
    EXPECT_STREQ(error.what(), "Bad state: 坏了");
    EXPECT_EQ(errorText(error), "Bad state: 坏了");
    EXPECT_EQ(errorText(std::runtime_error("boom")), "boom");
}
