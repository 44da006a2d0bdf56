#!/usr/bin/env bash
# Runs scripts/check-layers on small source trees: each case writes a few files that include one
# another and says whether the floors must hold.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME FILE:INCLUDE...  makes src/FILE including "INCLUDE" (an empty include just makes the file)
tree() {
    local dir="$work/$1"
    shift
    mkdir -p "$dir/src/platform/core"
    echo '#pragma once' >"$dir/src/platform/core/Engine.h"
    for entry in "$@"; do
        local file=${entry%%:*} inc=${entry#*:}
        mkdir -p "$dir/src/$(dirname "$file")"
        [[ -n $inc ]] && echo "#include \"$inc\"" >>"$dir/src/$file" || touch "$dir/src/$file"
    done
    echo "$dir"
}

# expect NAME 0|1 PATTERN TREE-SPECS...: the exit status, and a line of the report matching PATTERN
expect() {
    local name=$1 want=$2 pattern=$3
    shift 3
    local dir out rc
    dir=$(tree "$name" "$@")
    out=$(bash "$script" "$dir" 2>&1)
    rc=$?
    if [[ $rc != "$want" ]] || ! grep -qE "$pattern" <<<"$out"; then
        echo "FAIL $name: exit $rc (want $want), report:"
        sed 's/^/    /' <<<"$out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect clean 0 'layers hold' \
    'records/Item.h:platform/core/Engine.h' 'world/LevelContext.h:records/Item.h' \
    'enemies/EnemyAI.cpp:world/LevelContext.h' 'player/PlayerController.cpp:enemies/EnemyAI.h' \
    'level/GameManager.cpp:player/PlayerController.h' 'settings/SettingsManager.cpp:progress/SaveManager.h'
expect actor_reaches_level 1 'enemies \(floor 2\) includes "level/GameManager.h" from level \(floor 4\)' \
    'level/GameManager.h:' 'enemies/EnemyAI.cpp:level/GameManager.h'
expect level_reaches_bot 1 'level \(floor 4\) includes "bot/Bot.h" from bot \(floor 5\)' \
    'bot/Bot.h:level/GameManager.h' 'level/GameManager.h:' 'level/GameManager.cpp:bot/Bot.h'
expect record_reaches_actor 1 'records \(floor 0\) includes "weapons/WeaponHand.h"' \
    'weapons/WeaponHand.h:' 'records/Item.cpp:weapons/WeaponHand.h'
expect actors_in_a_circle 1 'game folders on one floor include each other in a circle' \
    'camera/CameraController.cpp:input/PlayerInputs.h' 'input/PlayerInputs.cpp:camera/CameraController.h'
expect player_and_inventory_are_one_unit 0 'layers hold' \
    'player/PlayerController.cpp:weapons/PlayerInventory.h' 'player/PlayerGrapple.cpp:weapons/PlayerInventory.h' \
    'weapons/PlayerInventory.cpp:player/PlayerController.h'
expect a_third_include_of_weapons_is_a_circle 1 'circle' \
    'player/PlayerController.cpp:weapons/PlayerInventory.h' 'player/PlayerHealth.cpp:weapons/WeaponHand.h' \
    'weapons/PlayerInventory.cpp:player/PlayerController.h'
expect game_folder_without_floor 1 'src/extras/ has no floor' 'extras/Thing.cpp:records/Item.h'
expect engine_includes_game 1 'engine code includes "level/GameManager.h"' \
    'platform/core/Scene.cpp:level/GameManager.h'
expect engine_headless_draws 1 'physics runs headless but includes "platform/render/Mesh.h"' \
    'platform/render/Mesh.h:' 'platform/physics/World.cpp:platform/render/Mesh.h'

((failures == 0)) && echo "check-layers: all cases hold"
exit $((failures > 0))
