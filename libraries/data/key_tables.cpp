#include "data/key_tables.h"

namespace pindle::data {

std::map<std::string, std::string> makeWords() {
    return {
        {"a", "apple"},     {"b", "butterfly"}, {"c", "cow"},      {"d", "dog"},
        {"e", "elephant"},  {"f", "frog"},      {"g", "glass"},    {"h", "horse"},
        {"i", "ice-cream"}, {"j", "jaguar"},    {"k", "king"},     {"l", "lion"},
        {"m", "mouse"},     {"n", "nutshell"},  {"o", "owl"},      {"p", "pig"},
        {"q", "queen"},     {"r", "rabbit"},    {"s", "spoon"},    {"t", "tiger"},
        {"u", "umbrella"},  {"v", "violin"},    {"w", "windows2"}, {"x", "xylophone"},
        {"y", "yacht"},     {"z", "zebra"},
    };
}

// Key codes as wxWidgets reports them on key-down: printable keys by their character code,
// the rest by their WXK_ code (written as numbers so this file needs no GUI headers).
std::map<int, std::string> makeOther() {
    return {
        {314, "left"},        {315, "up"},      {316, "right"},    {317, "down"},
        {127, "delete"},      {312, "end"},     {313, "home"},     {366, "pageup"},
        {367, "pagedown"},    {308, "control"}, {306, "shift"},    {307, "alt"},
        {47, "slash"},        {44, "comma"},    {46, "dot"},       {59, "semicolon"},
        {39, "tick"},         {13, "return"},   {35, "number"},    {91, "leftbracket"},
        {93, "rightbracket"}, {393, "windows"}, {311, "capslock"}, {340, "f1"},
        {341, "f2"},          {342, "f3"},      {343, "f4"},       {344, "f5"},
        {345, "f6"},          {346, "f7"},      {347, "f8"},       {348, "f9"},
        {349, "f10"},         {350, "f11"},     {351, "f12"},      {45, "dash"},
        {61, "equals"},       {8, "backspace"}, {96, "grave"},     {9, "tab"},
        {32, "space"},
    };
}

}  // namespace pindle::data
