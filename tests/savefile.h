// SPDX-License-Identifier: MIT
// savefile.h -- save files for the tests, laid out by the game's own table
// of the record (SaveFields in save/save.h), so that no test spells an
// offset: SaveBytes().Set(&SavedMaxHp, 32).Set(&SavedMagicPointsMax, 9, 2).
#pragma once

#include "save/save.h"

#include <stdexcept>
#include <string>

inline const SaveField &SaveFieldOf(const void *saved)
{
    for (int i = 0; i < SaveFieldCount; i++)
        if (SaveFields[i].saved.address == saved)
            return SaveFields[i];
    throw std::runtime_error("no field of the save record is kept there");
}

inline int SaveFieldElements(const SaveField &f) { return f.saved.rank ? f.saved.count[0] : 1; }
inline int SaveElementSize(const SaveField &f) { return f.saved.type == StateByte ? 1 : 4; }

// The bytes of a save file; at first the record that LoadSave creates
// without a file: zeros and the default action masks.
struct SaveBytes {
    std::string bytes;

    SaveBytes() : bytes(SaveRecordSize, '\0')
    {
        int *masks[4] = {&KeyShot, &KeyJump, &KeyMagic, &KeyMenu};
        for (int k = 0; k < 4; k++)
            Set(masks[k], DefaultActionMasks[k]);
    }

    // Element `index` of the record's field kept in `saved`.
    SaveBytes &Set(const void *saved, long long value, int index = 0)
    {
        size_t at = Where(saved, index);
        for (int i = 0; i < SaveElementSize(SaveFieldOf(saved)); i++)
            bytes[at + i] = (char)((unsigned long long)value >> (8 * i));
        return *this;
    }
    // Every element of the field.
    SaveBytes &SetAll(const void *saved, long long value)
    {
        for (int e = 0; e < SaveFieldElements(SaveFieldOf(saved)); e++)
            Set(saved, value, e);
        return *this;
    }
    long long Get(const void *saved, int index = 0) const
    {
        const SaveField &f = SaveFieldOf(saved);
        size_t at = Where(saved, index);
        unsigned u = 0;
        for (int i = 0; i < SaveElementSize(f); i++)
            u |= (unsigned)(unsigned char)bytes[at + i] << (8 * i);
        return f.saved.type == StateByte ? (long long)u : (long long)(int)u;
    }

private:
    size_t Where(const void *saved, int index) const
    {
        const SaveField &f = SaveFieldOf(saved);
        if (index < 0 || index >= SaveFieldElements(f))
            throw std::runtime_error(std::string(f.saved.name) + " has no element " + std::to_string(index));
        return (size_t)(f.offset + index * SaveElementSize(f));
    }
};

// A saved game: the fresh state of a new game, saved.
inline SaveBytes SavedNewGame()
{
    SaveBytes b;
    b.Set(&SavedMaxHp, 32).SetAll(&SavedMagicPointsMax, 1).Set(&SavedProgressFlags, 255, FlagSpells);
    return b;
}
