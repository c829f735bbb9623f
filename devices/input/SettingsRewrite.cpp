// Writing the settings back: each setting's value as the file names it,
// and a file's text with only the changed settings' lines set anew, so
// that what the player wrote by hand (comments, the order of the lines,
// lines the game does not know) stays theirs.
#include <algorithm>
#include <cctype>

#include "devices/Settings.h"
#include "devices/input/SettingValues.h"

namespace {

std::string LowerTrimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  std::string out = s.substr(a, b - a);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const TOtherSetting* OtherNamed(const std::string& name) {
  for (const TOtherSetting& o : OtherSettings())
    if (name == o.Name) return &o;
  return nullptr;
}

}  // namespace

std::vector<std::string> SettingNames(const TActionTable& table) {
  std::vector<std::string> names;
  for (const TActionRow& row : table)
    if (*row.Name) names.emplace_back(row.Name);
  for (const TOtherSetting& o : OtherSettings()) names.emplace_back(o.Name);
  return names;
}

std::string SettingText(const TSettings& s, const std::string& name, const TActionTable& table) {
  if (const TOtherSetting* o = OtherNamed(name)) return o->Text(s);
  for (const TActionRow& row : table)
    if (*row.Name && name == row.Name) return KeysText(s[row.Action]);
  return {};
}

std::vector<std::string> ChangedSettings(const TSettings& a, const TSettings& b, const TActionTable& table) {
  std::vector<std::string> changed;
  for (const std::string& name : SettingNames(table))
    if (SettingText(a, name, table) != SettingText(b, name, table)) changed.push_back(name);
  return changed;
}

std::string RewriteSettings(const std::string& text, const TSettings& s, const std::vector<std::string>& names,
                            const TActionTable& table) {
  std::vector<std::string> left = names;
  std::string out;
  bool crlf = false;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t nl = text.find('\n', from);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    std::string line = text.substr(from, end - from);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    crlf = crlf || cr;
    from = nl == std::string::npos ? text.size() : nl + 1;
    const std::size_t eq = line.find('=');
    const std::string head = LowerTrimmed(line.substr(0, eq == std::string::npos ? 0 : eq));
    // A byte-order mark before the first name is the file's, not the name's.
    const std::string key = head.rfind("\xEF\xBB\xBF", 0) == 0 ? head.substr(3) : head;
    const auto wanted = std::find(left.begin(), left.end(), key);
    if (eq != std::string::npos && wanted != left.end()) {
      const std::string value = SettingText(s, key, table);
      line = line.substr(0, eq + 1) + (value.empty() ? "" : " " + value);
      left.erase(wanted);
    }
    out += line + (cr ? "\r\n" : nl == std::string::npos ? "" : "\n");
  }
  const char* ending = crlf ? "\r\n" : "\n";
  if (!out.empty() && out.back() != '\n' && !left.empty()) out += ending;
  // What the file did not name goes at its end, in the order of the names.
  for (const std::string& name : SettingNames(table))
    if (std::find(left.begin(), left.end(), name) != left.end()) {
      const std::string value = SettingText(s, name, table);
      out += name + " =" + (value.empty() ? "" : " " + value) + ending;
    }
  return out;
}
