#pragma once
// Designer data under data/: the build list, scenes, templates and shared records.
// Loading is strict; errors name the file and the JSON path.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Record.h"
#include "platform/data/Registry.h"

namespace tb {

class DataLibrary {
  public:
    std::string root;  // the data folder

    // The path of the file `key` names inside the data folder, or nothing for a key that leads
    // out of it: absolute, climbing past it with "..", or through a link that points outside
    // (links are resolved on both sides). Every data file is read through this check. With no
    // data folder (an empty root) a key is a path of its own.
    std::optional<std::string> pathOf(const std::string& key) const;
    // The same path, or a DataError naming the key (with outsideDataFolder set) when it is outside.
    std::string confinedPath(const std::string& key) const;
    // Fails through `at` unless `key` names a template file inside the data folder.
    void checkTemplate(const std::string& key, ReadPath& at) const;
    // Parsed JSON of a file under the data folder, cached. A key outside it throws a DataError
    // naming the key, with outsideDataFolder set.
    const json& file(const std::string& key);
    // Parsed files shared by key. Parsed documents never change once cached, so a copy of this
    // map may be read on another thread while the library goes on caching.
    using Files = std::map<std::string, std::shared_ptr<const json>>;
    const Files& files() const { return files_; }
    // Caches a document parsed elsewhere (a scene's reader); a key already cached keeps its own.
    void adopt(const std::string& key, std::shared_ptr<const json> document);
    // The shared record stored under `key`, loaded once for this engine.
    std::shared_ptr<Record> record(Engine& engine, const std::string& key);
    template <class T>
    std::shared_ptr<T> record(Engine& engine, const std::string& key) {
        return std::dynamic_pointer_cast<T>(record(engine, key));
    }

  private:
    Files files_;
    std::map<std::string, std::shared_ptr<Record>> records_;
};

// Points the engine at a data folder: reads data/build.json into the scene build list and
// installs the scene parser. Throws DataError for a bad build list.
void installData(Engine& engine, const std::string& dataRoot);
DataLibrary& dataLibrary(Engine& engine);
// The data folder of the source tree (tests, the executable's default).
std::string defaultDataRoot();

// Creates an object from a template at a world position and rotation; creation steps run at
// once, scene starts before the next frame.
GameObject* instantiate(Engine& engine, const TemplateRef& tpl, vec3 position, quat rotation,
                        GameObject* parent = nullptr);
// The same at a world position, with the rotation the template gives its root.
GameObject* instantiate(Engine& engine, const TemplateRef& tpl, vec3 position, GameObject* parent = nullptr);
// Creates objects from a JSON object tree (same format as scene objects) under `parent`.
GameObject* instantiateJson(Engine& engine, const json& object, const std::string& file,
                            GameObject* parent = nullptr);

}  // namespace tb
