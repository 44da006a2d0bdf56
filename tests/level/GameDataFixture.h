#pragma once
// An engine with the game's own data, saving into a fresh folder of the test's that goes when the
// test does; each test loads the scene it looks at. `Base` is ::testing::Test or a TestWithParam.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"

namespace tbtest {

template <class Base = ::testing::Test>
class GameDataFixture : public Base {
  protected:
    explicit GameDataFixture(const std::string& name)
        : folder(std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()))) {}

    std::filesystem::path folder;
    tb::Engine engine;

    void SetUp() override {
        std::filesystem::remove_all(folder);
        tb::installData(engine, tb::defaultDataRoot());
        tb::setPersistentFolder(engine, folder.string());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

}  // namespace tbtest
