#include "Play.h"

#include <iostream>

#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"

namespace tb {

int play(const PlayOptions& options) {
    Engine engine;
    try {
        installData(engine, defaultDataRoot());
        if (!options.persistentDir.empty()) setPersistentFolder(engine, options.persistentDir);
        engine.scenes.loadScenePath("scenes/demo.json");
        for (int i = 0; i < 60; ++i) engine.frame(1 / 60.f);
    } catch (const DataError& e) {
        std::cerr << e.what() << '\n';
        return 3;
    }
    std::cout << "no window yet: ran the demo for 60 frames headless\n";
    return 0;
}

}  // namespace tb
