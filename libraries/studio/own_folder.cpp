#include "studio/own_folder.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "data/files.h"
#include "data/layout.h"
#include "pack/own_files.h"
#include "pack/source_folder.h"

namespace pindle::studio {

namespace {

using pack::OwnKind;

std::string folderOf(const std::string& own, OwnKind kind) {
    return data::inFolder(own, pack::ownSubfolder(kind));
}

// Every file of the folder that the build reads as `name`: a.wav and a.ogg both answer a, the
// first of them is used. Read afresh: the parent may have added one since.
std::vector<std::string> filesFor(const std::string& folder, const std::string& name, OwnKind kind,
                                  const data::Language* language) {
    std::vector<std::string> found;
    for (const pack::OwnEntry& e : pack::readOwnFolder(folder, kind, {}, language))
        if (e.name == name) found.push_back(e.fileName);
    return found;
}

// "b.ogg", then "b (2).ogg", "b (3).ogg": a second take moved aside never replaces the first.
std::string removedName(const std::string& file, int n) {
    if (n == 1) return file;
    const size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    return stem + " (" + std::to_string(n) + ")" + ext;
}

// own/.removed/ is opened without following a link: a link there would carry the parent's files
// out of the data folder.
void moveAside(const std::string& folder, const std::string& file, const std::string& own) {
    const data::Fd ownFd = data::openFolder(own);
    const std::string removed = data::inFolder(own, data::layout::removedFolder);
    const data::Fd to =
        std::move(*data::ownFolderAt(ownFd.get(), data::layout::removedFolder, removed, true));
    const data::Fd from = data::openFolder(folder);
    for (int n = 1;; ++n) {
        const std::string name = removedName(file, n);
        if (::renameat2(from.get(), file.c_str(), to.get(), name.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno != EEXIST || n == 10000)
            throw std::runtime_error(data::systemError("cannot move " +
                                                       data::inFolder(folder, file) + " to " +
                                                       data::inFolder(removed, name)));
    }
}

}  // namespace

OwnFolder::OwnFolder(const std::string& dataFolder)
    : own_(data::inFolder(dataFolder, data::layout::ownFolder)) {
    read();
}

void OwnFolder::read() {
    sounds_.clear();
    pictures_.clear();
    ignoredSounds_.clear();
    ignoredPictures_.clear();
    for (OwnKind kind : {OwnKind::Sound, OwnKind::Picture}) {
        auto& index = kind == OwnKind::Sound ? sounds_ : pictures_;
        auto& ignored = kind == OwnKind::Sound ? ignoredSounds_ : ignoredPictures_;
        // A file Studio kept since is new: the report says nothing of it, whatever its name.
        const pack::OwnRefusal refused = [&](const pack::OwnEntry& e) {
            return keptSince_.contains(e.path) ? std::nullopt : report_.refusal(e);
        };
        for (pack::OwnEntry& e :
             pack::readOwnFolder(folderOf(own_, kind), kind, refused, language_)) {
            if (e.answers())
                index.emplace(*e.name, std::move(e));
            else
                ignored.push_back(std::move(e));
        }
    }
}

void OwnFolder::useLanguage(const data::Language* language) {
    language_ = language;
    read();
}

void OwnFolder::judge(pack::BuildReport report) {
    report_ = std::move(report);
    keptSince_.clear();
    read();
}

std::optional<std::string> OwnFolder::soundFile(const std::string& name) const {
    auto it = sounds_.find(name);
    if (it == sounds_.end()) return std::nullopt;
    return it->second.path;
}

std::optional<std::string> OwnFolder::pictureFile(const std::string& word) const {
    auto it = pictures_.find(word);
    if (it == pictures_.end()) return std::nullopt;
    return it->second.path;
}

namespace {

bool removeAll(const std::string& own, const std::string& name, OwnKind kind,
               const data::Language* language) {
    const std::string folder = folderOf(own, kind);
    const auto files = filesFor(folder, name, kind, language);
    for (const std::string& file : files) moveAside(folder, file, own);
    return !files.empty();
}

std::string keep(const std::string& own, const std::string& name, OwnKind kind,
                 const data::Language* language, const std::string& bytes, const char* extension) {
    data::makeFolder(own);
    const std::string folder = data::inFolder(own, pack::ownSubfolder(kind));
    data::makeFolder(folder);
    removeAll(own, name, kind, language);
    const std::string path = data::inFolder(folder, name + extension);
    data::replaceFile(path, bytes);
    return path;
}

// The index is read again after a change, even one that failed half way: it shows what is there.
template <class Change>
auto thenRead(OwnFolder& own, Change change) {
    struct Reread {
        OwnFolder& own;
        ~Reread() {
            try {
                own.read();
            } catch (const std::exception&) {
                // a folder that cannot be read now lists nothing new; the change said its error
            }
        }
    } reread{own};
    return change();
}

}  // namespace

std::string OwnFolder::keepSound(const std::string& name, const std::string& ogg) {
    return thenRead(*this, [&] {
        return *keptSince_.insert(keep(own_, name, OwnKind::Sound, language_, ogg, ".ogg")).first;
    });
}

std::string OwnFolder::keepPicture(const std::string& word, const std::string& jpeg) {
    return thenRead(*this, [&] {
        return *keptSince_.insert(keep(own_, word, OwnKind::Picture, language_, jpeg, ".jpg"))
                    .first;
    });
}

bool OwnFolder::removeSound(const std::string& name) {
    return thenRead(*this, [&] { return removeAll(own_, name, OwnKind::Sound, language_); });
}

bool OwnFolder::removePicture(const std::string& word) {
    return thenRead(*this, [&] { return removeAll(own_, word, OwnKind::Picture, language_); });
}

}  // namespace pindle::studio
