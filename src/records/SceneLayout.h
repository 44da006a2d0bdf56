#pragma once
// Where the levels stand in the build list, for every service that tells menus from levels: the
// scenes before the first level are menus, and the last level is the last one the game leads to,
// whatever follows it in the list (the physics demo). One shared record, named by the services'
// `sceneLayout` fields; a service made by its accessor has a bare one: levels from build index 2
// to the end of the build list.
#include <limits>

#include "platform/data/Record.h"

namespace tb {

class SceneLayout : public Record {
  public:
    int firstLevel = 2;  // build index of level 1; every index below it is a menu scene
    // Build index of the last level; a bare record names none, so the build list's end stops it.
    int lastLevel = std::numeric_limits<int>::max();

    bool isMenu(int buildIndex) const { return buildIndex < firstLevel; }
    // Level n is build index firstLevel + n - 1.
    int levelNumber(int buildIndex) const { return buildIndex - firstLevel + 1; }
    // Whether the end menu's next level follows the scene at `buildIndex` in a list of `sceneCount`.
    bool hasNextLevel(int buildIndex, int sceneCount) const {
        return buildIndex < lastLevel && buildIndex + 1 < sceneCount;
    }
};

}  // namespace tb
