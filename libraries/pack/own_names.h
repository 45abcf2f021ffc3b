// The naming rule's words, made once for a folder rather than for each of its files: the
// library's own, behind nameOwnFile (pack/own_files.h).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/language.h"
#include "pack/own_files.h"

namespace pindle::pack {

// The names a kind of file may have, and every other name a parent may mean one of them by (what
// Pindle says for it, "window" for windows2; the key's own name, "apostrophe" for tick).
class OwnNames {
  public:
    // With `language`, its words answer too, beside the English names (own_words.h).
    explicit OwnNames(OwnKind kind, const data::Language* language = nullptr);
    // What `fileName` answers, or why it answers nothing.
    Naming name(const std::string& fileName) const;

  private:
    bool has(const std::string& name) const;
    std::string english(const std::string& name) const;
    std::optional<std::string> meant(const std::string& name) const;

    bool pictures_;
    std::vector<std::string> asked_;                          // sorted
    std::vector<std::pair<std::string, std::string>> forms_;  // another name -> the name
    std::map<std::string, std::string> words_;                // letter -> its picture's word
    std::map<std::string, std::string> inLanguage_;  // the family's word -> the English word
};

}  // namespace pindle::pack
