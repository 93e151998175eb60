// Menus built by pages, as a tree of handles, and shown as a snapshot of that tree: a pop-up over
// the web view or the menu bar. Choosing an item ends in BridgeHost::menu_item_chosen.
#include <algorithm>
#include <cctype>
#include <span>

#include "bridge_host.h"

namespace webshell::detail {

namespace {

// The kinds menu.new accepts; anything else is refused before a handle is made.
constexpr std::string_view kKinds[] = {"menu", "submenu", "item", "check", "separator"};
constexpr int kDeepest = 32;  // levels of a shown menu

bool is_one_of(std::span<const std::string_view> kinds, std::string_view kind) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

Result<Json> bad(std::string message) { return fail(ErrorKind::kBadArgument, std::move(message)); }

struct RidArgs {
  std::uint32_t rid;
};
void from_json(const Json& json, RidArgs& args) { args.rid = arg::rid(json); }

// The items stay raw JSON here because checking handles needs the resource table, which a decoder
// cannot reach; new_node does it. Empty means the page gave none.
struct NewArgs {
  MenuNode node;
  std::optional<Json> items;
};
// Reads an optional field as a bool or a string. A missing key gives the fallback, a value of the
// wrong kind throws. The presence check must come first, since reading an absent key of a const
// JSON object is undefined.
template <class T>
T field_or(const Json& json, const char* key, T fallback) {
  if (!arg::has(json, key)) return fallback;
  if constexpr (std::is_same_v<T, bool>) {
    if (!json[key].is_boolean()) throw ArgumentError{std::string("needs \"") + key + "\""};
    return json[key].get<bool>();
  } else {
    return arg::text(json, key);
  }
}
void from_json(const Json& json, NewArgs& args) {
  if (!json.is_object()) throw ArgumentError{"menu.new: needs an object"};
  // The string type is spelled out because a literal fallback would otherwise be deduced as a
  // character pointer; the bool fields below need no such help. An empty object thus decodes to an
  // enabled, unchecked "menu" with no texts.
  args.node.kind = field_or<std::string>(json, "kind", "menu");
  args.node.id = field_or<std::string>(json, "id", "");
  args.node.text = field_or<std::string>(json, "text", "");
  args.node.enabled = field_or(json, "enabled", true);
  args.node.checked = field_or(json, "checked", false);
  args.node.accelerator = field_or<std::string>(json, "accelerator", "");
  if (json.contains("items")) args.items = json["items"];
}

struct ItemsArgs {
  std::uint32_t rid;
  Json items;
  std::optional<std::int64_t> position;
};
// Missing items become null, which children_of refuses as not being a list. The position matters
// only to menu.insert; append and prepend ignore it.
void from_json(const Json& json, ItemsArgs& args) {
  args.rid = arg::rid(json);
  args.items = json.value("items", Json());
  args.position = arg::number_if_given(json, "position");  // checked where a position is wanted
}

struct RemoveArgs {
  std::uint32_t rid, item;
};
void from_json(const Json& json, RemoveArgs& args) {
  args.rid = arg::rid(json);
  args.item = arg::rid(json, "item");
}

struct PositionArgs {
  std::uint32_t rid;
  std::optional<std::int64_t> position;
};
void from_json(const Json& json, PositionArgs& args) {
  args.rid = arg::rid(json);
  args.position = arg::number_if_given(json, "position");  // none: nothing is removed
}

struct GetArgs {
  std::uint32_t rid;
  std::string id;
};
void from_json(const Json& json, GetArgs& args) {
  args.rid = arg::rid(json);
  args.id = arg::text(json, "id");
}

struct IconArgs {
  std::uint32_t rid;
  std::optional<std::uint32_t> icon;
};
// A missing or null icon leaves the field empty, which set_icon takes as removing the icon. The
// handle reader's own error is replaced by one that tells the page null is allowed too.
void from_json(const Json& json, IconArgs& args) {
  args.rid = arg::rid(json);
  if (!arg::has(json, "icon") || json["icon"].is_null()) return;
  try {
    args.icon = arg::rid(json, "icon");
  } catch (const ArgumentError&) {
    throw ArgumentError{"\"icon\" must be an image handle or null"};
  }
}

struct PopupArgs {
  std::uint32_t rid;
  Point at;
};
// A coordinate left out counts as 0, one that is not a number is an error, and 5e9 is brought down
// to 1e6.
double coordinate(const Json& json, const char* key) {
  if (!arg::has(json, key)) return 0;
  if (!json[key].is_number()) throw ArgumentError{std::string("needs a \"") + key + "\" number"};
  // Kept within what an int holds before a platform makes it one.
  return std::clamp(json[key].get<double>(), -1e6, 1e6);
}
void from_json(const Json& json, PopupArgs& args) {
  args.rid = arg::rid(json);
  args.at = {coordinate(json, "x"), coordinate(json, "y")};
}

// Looks the handle up as a menu node, so an unknown handle and one that belongs to another type of
// resource both give the same error. The resource table keeps the node; callers only borrow the
// pointer.
Result<MenuNode*> node_of(BridgeCall& call, std::uint32_t rid) {
  auto* node = call.host.resources().find<MenuNode>(rid);
  if (!node) return fail(ErrorKind::kBadArgument, "no menu or menu item " + std::to_string(rid));
  return node;
}

// As node_of, but also refuses nodes that cannot have children. A failed lookup passes through
// with its own error.
Result<MenuNode*> container_of(BridgeCall& call, std::uint32_t rid) {
  auto node = node_of(call, rid);
  if (node && !(*node)->holds_items())
    return fail(ErrorKind::kBadArgument, "a " + (*node)->kind + " holds no items");
  return node;
}

// True when `rid` is `root` or lies below it; keeps the tree free of cycles.
bool reaches(PageResources& resources, std::uint32_t root, std::uint32_t rid, int depth = 0) {
  // The depth limit ends the recursion and answers yes, so a tree nested too deeply is refused
  // just as a cycle would be.
  if (root == rid || depth > 64) return true;
  auto* node = resources.find<MenuNode>(root);
  // A child handle that no longer names a node has nothing below it.
  if (!node) return false;
  return std::ranges::any_of(node->items,
                             [&](std::uint32_t child) { return reaches(resources, child, rid, depth + 1); });
}

// Checks a whole list of handles before the caller changes anything, so one bad entry leaves the
// menu as it was. The handles come back in the page's order, and duplicates are kept.
Result<std::vector<std::uint32_t>> children_of(BridgeCall& call, const Json& items, std::uint32_t parent) {
  if (!items.is_array()) return fail(ErrorKind::kBadArgument, "needs an \"items\" list of handles");
  std::vector<std::uint32_t> children;
  for (const auto& item : items) {
    // The range is checked before narrowing: 4294967297 cut to 32 bits would become 1 and name
    // some other resource. Negative and fractional numbers are not unsigned and fail here too.
    auto* child = item.is_number_unsigned() && item.get<std::uint64_t>() <= UINT32_MAX
                      ? call.host.resources().find<MenuNode>(item.get<std::uint32_t>())
                      : nullptr;
    if (!child) return fail(ErrorKind::kBadArgument, "\"items\" holds something other than menu items");
    // Asks whether the future parent lies in the child's own subtree. If menu 1 holds submenu 2,
    // appending 1 to 2 finds 2 below 1 and is refused; without this, walking the tree would go
    // round in circles.
    if (reaches(call.host.resources(), item.get<std::uint32_t>(), parent))
      return fail(ErrorKind::kBadArgument, "a menu cannot hold itself");
    children.push_back(item.get<std::uint32_t>());
  }
  return children;
}

// The node is stored before its children are checked, because the cycle test needs the new handle.
// If the check fails the handle is closed again, so a refused call leaves no half-made menu
// behind.
Result<Json> new_node(BridgeCall& call, const NewArgs& args) {
  const MenuNode& node = args.node;
  if (!is_one_of(kKinds, node.kind)) return bad("unknown menu kind \"" + node.kind + "\"");
  auto rid = call.host.resources().add(node);
  if (args.items) {
    auto children = node.holds_items() ? children_of(call, *args.items, rid)
                                       : fail(ErrorKind::kBadArgument, "a " + node.kind + " holds no items");
    if (!children) {
      call.host.resources().close(rid);
      return std::unexpected(children.error());
    }
    // The stored node is looked up again, since `node` refers to the decoded arguments and not to
    // the copy in the table.
    call.host.resources().find<MenuNode>(rid)->items = std::move(*children);
  }
  return rid;
}

// Stores one node without the checks of new_node; its callers pass only handles they have just
// made.
std::uint32_t add_node(PageResources& resources, std::string kind, std::string id, std::string text,
                       std::vector<std::uint32_t> items = {}, std::string accelerator = {}) {
  MenuNode node;
  node.kind = std::move(kind);
  node.id = std::move(id);
  node.text = std::move(text);
  node.items = std::move(items);
  node.accelerator = std::move(accelerator);
  return resources.add(std::move(node));
}

// Builds the tree from the leaves up, as a container needs its children's handles. Only the root's
// handle is returned; a page reaches the rest through menu.items or menu.get. "<Primary>" becomes
// Command or Control only when the menu is shown.
Result<Json> create_default(BridgeCall& call, const NoArgs&) {
  auto& r = call.host.resources();
  const auto& name = call.app.context().identity.name;
  auto app = add_node(r, "submenu", "app", name,
                      {add_node(r, "item", "about", "About " + name), add_node(r, "separator", "", ""),
                       add_node(r, "item", "quit", "Quit " + name, {}, "<Primary>q")});
  auto edit = add_node(r, "submenu", "edit", "Edit",
                       {add_node(r, "item", "undo", "Undo", {}, "<Primary>z"),
                        add_node(r, "item", "redo", "Redo", {}, "<Shift><Primary>z"),
                        add_node(r, "separator", "", ""), add_node(r, "item", "cut", "Cut", {}, "<Primary>x"),
                        add_node(r, "item", "copy", "Copy", {}, "<Primary>c"),
                        add_node(r, "item", "paste", "Paste", {}, "<Primary>v"),
                        add_node(r, "item", "select_all", "Select All", {}, "<Primary>a")});
  auto window =
      add_node(r, "submenu", "window", "Window",
               {add_node(r, "item", "minimize", "Minimize"), add_node(r, "item", "maximize", "Zoom")});
  return add_node(r, "menu", "", "", {app, edit, window});
}

enum class Where { kEnd, kStart, kPosition };

// Container, items and position are all checked before the insertion, so an error changes nothing.
Result<Json> add_items(BridgeCall& call, const ItemsArgs& args, Where where) {
  auto menu = container_of(call, args.rid);
  if (!menu) return std::unexpected(menu.error());
  auto children = children_of(call, args.items, args.rid);
  if (!children) return std::unexpected(children.error());
  auto& items = (*menu)->items;
  std::size_t at = where == Where::kEnd ? items.size() : 0;
  if (where == Where::kPosition) {
    // The position may equal the size, which means the end: a menu of three items accepts 0 to 3.
    // The sign is checked before the cast, which would turn -1 into a huge index.
    if (!args.position || *args.position < 0 || static_cast<std::size_t>(*args.position) > items.size())
      return bad("needs a \"position\" within the menu");
    at = static_cast<std::size_t>(*args.position);
  }
  // The new items keep their order among themselves: prepending 7 and 8 to a menu of 1 and 2 gives
  // 7, 8, 1, 2.
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), children->begin(), children->end());
  return Json();
}

// Takes out the first occurrence only, and answers false when the item is not there. The item's
// handle stays open, so it can be added elsewhere.
Result<Json> remove(BridgeCall& call, const RemoveArgs& args) {
  auto menu = container_of(call, args.rid);
  if (!menu) return std::unexpected(menu.error());
  auto& items = (*menu)->items;
  auto found = std::ranges::find(items, args.item);
  if (found == items.end()) return false;
  items.erase(found);
  return true;
}

Result<Json> remove_at(BridgeCall& call, const PositionArgs& args) {
  auto menu = container_of(call, args.rid);
  if (!menu) return std::unexpected(menu.error());
  auto& items = (*menu)->items;
  // Unlike insertion, the size itself is out of range here, as no item stands there. A missing or
  // unusable position is answered with null instead of an error.
  if (!args.position || *args.position < 0 || static_cast<std::size_t>(*args.position) >= items.size())
    return Json();
  // Copied before the erase, so the page gets back the handle of the item it took out.
  auto removed = items[static_cast<std::size_t>(*args.position)];
  items.erase(items.begin() + *args.position);
  return removed;
}

// Searches the direct children only, not nested submenus, and returns the first whose id matches;
// null when none does.
Result<Json> get(BridgeCall& call, const GetArgs& args) {
  auto menu = container_of(call, args.rid);
  if (!menu) return std::unexpected(menu.error());
  for (auto child : (*menu)->items)
    if (auto* node = call.host.resources().find<MenuNode>(child); node && node->id == args.id) return child;
  return Json();
}

// Handles that no longer find a node are left out, so the list can be shorter than the stored one.
// Positions in menu.insert and menu.remove_at count the stored items.
Result<Json> items(BridgeCall& call, const RidArgs& args) {
  auto menu = container_of(call, args.rid);
  if (!menu) return std::unexpected(menu.error());
  Json list = Json::array();
  for (auto child : (*menu)->items)
    if (auto* node = call.host.resources().find<MenuNode>(child))
      list.push_back({{"rid", child}, {"kind", node->kind}, {"id", node->id}, {"text", node->text}});
  return list;
}

// Reads or writes one field of a menu node.
template <auto Field>
Result<Json> read_field(BridgeCall& call, const RidArgs& args) {
  auto node = node_of(call, args.rid);
  if (!node) return std::unexpected(node.error());
  return (*node)->*Field;
}

// Declares an operation that sets one field, with the expected JSON kind taken from the field's
// type: a boolean for bool, a string for anything else. It writes the stored node only; a menu bar
// already shown is a snapshot and keeps what it had.
template <auto Field>
void declare_write(OperationTable& table, std::string name, const char* key) {
  using Value = std::remove_reference_t<decltype(std::declval<MenuNode&>().*Field)>;
  struct Args {
    std::uint32_t rid;
    Json value;
  };
  // The handle first, so that a missing one is what the page hears about.
  table[std::move(name)] = [key](BridgeCall& call, const Json& json, Reply reply) {
    // A missing value is read as null, which the kind check below refuses once the handle has been
    // found valid.
    Args args{arg::rid(json), json.contains(key) ? json[key] : Json()};
    auto node = node_of(call, args.rid);
    if (!node) return reply(std::unexpected(node.error()));
    if (std::is_same_v<Value, bool> ? !args.value.is_boolean() : !args.value.is_string())
      return reply(bad(std::string("needs \"") + key + "\""));
    (*node)->*Field = args.value.template get<Value>();
    reply(Json());
  };
}

Result<Json> set_icon(BridgeCall& call, const IconArgs& args) {
  auto node = node_of(call, args.rid);
  if (!node) return std::unexpected(node.error());
  // The image must exist when it is set. It may still be closed later, so the snapshot looks it up
  // again.
  if (args.icon && !call.host.resources().find<Image>(*args.icon))
    return bad("\"icon\" must be an image handle or null");
  (*node)->icon = args.icon;
  return Json();
}

// --- Showing

MenuEntry::Kind kind_of(const MenuNode& node) {
  // Containers are sorted out first, so a node of kind "menu" placed inside another menu is shown
  // as a submenu.
  if (node.holds_items()) return MenuEntry::Kind::kSubmenu;
  if (node.kind == "check") return MenuEntry::Kind::kCheck;
  if (node.kind == "separator") return MenuEntry::Kind::kSeparator;
  return MenuEntry::Kind::kItem;
}

// Copies a tree of handles into plain entries for the platform to draw, so later changes to the
// nodes do not reach a menu on show. Each entry keeps its handle, which is how a choice finds its
// way back to the node.
class Snapshot {
 public:
  Snapshot(BridgeCall& call) : call_(call), primary_is_command_(call.platform.traits().primary_is_command) {}

  MenuSnapshot of(const MenuNode& root) { return {root.text, entries(root, 0)}; }

 private:
  std::vector<MenuEntry> entries(const MenuNode& container, int depth) {
    std::vector<MenuEntry> list;
    for (auto rid : container.items) {
      auto* node = call_.host.resources().find<MenuNode>(rid);
      // The root's own items are at depth 0, so entries deeper than kDeepest are dropped without
      // an error. Handles that no longer find a node are passed over in the same way.
      if (!node || depth > kDeepest) continue;
      // An accelerator that cannot be read only costs the entry its shortcut; the item is still
      // shown. Roles start as none, and mark_roles sets them for the menu bar.
      MenuEntry entry{.kind = kind_of(*node),
                      .rid = rid,
                      .action = std::nullopt,
                      .text = node->text,
                      .enabled = node->enabled,
                      .checked = node->checked,
                      .shortcut = accelerator_shortcut(node->accelerator, primary_is_command_),
                      .icon = std::nullopt,
                      .role = MenuEntry::Role::kNone,
                      .items = {}};
      // If the image has been closed since it was set, the entry simply has no icon.
      if (auto* image = node->icon ? call_.host.resources().find<Image>(*node->icon) : nullptr)
        entry.icon = *image;
      if (node->holds_items()) entry.items = entries(*node, depth + 1);
      list.push_back(std::move(entry));
    }
    return list;
  }

  BridgeCall& call_;
  bool primary_is_command_;
};

// The callback refers to the host without owning it, so the host must outlive any menu that holds
// it. Its result is the item's checked state after the choice.
MenuChosen chooser(BridgeHost& host) {
  return [&host](std::uint32_t rid) { return host.menu_item_chosen(rid); };
}

Result<Json> done(Result<> shown) { return shown ? Result<Json>(Json()) : std::unexpected(shown.error()); }

// Shows the menu in the calling page's own window. The shared pointer keeps that window alive for
// the call, and both it and its native part are checked, since either may be gone.
Result<Json> popup(BridgeCall& call, const PopupArgs& args) {
  auto menu = container_of(call, args.rid);
  if (!menu) return std::unexpected(menu.error());
  auto window = call.app.window(call.label);
  auto* native = window ? window->native() : nullptr;
  if (!native) return fail("no web view to show the menu in");
  return done(native->show_menu(Snapshot(call).of(**menu), args.at, chooser(call.host)));
}

// The system fills the windows menu and the help menu once they are part of the menu bar.
void mark_roles(std::vector<MenuEntry>& entries, const BridgeHost::MenuBarState& state) {
  // Every submenu's role is written afresh, so when a role moves to another menu the earlier one
  // loses it. An unset role is an empty optional and equals no handle. If one menu was given both
  // roles, the windows role wins.
  for (auto& entry : entries) {
    if (entry.kind != MenuEntry::Kind::kSubmenu) continue;
    entry.role = entry.rid == state.windows ? MenuEntry::Role::kWindows
                 : entry.rid == state.help  ? MenuEntry::Role::kHelp
                                            : MenuEntry::Role::kNone;
    mark_roles(entry.items, state);
  }
}

// Needs `state.shown` to be set, which both callers see to. The window comes from the stored state
// and not from the caller, so a role given by a page in another window still updates the bar where
// it was set.
Result<> show_bar(BridgeCall& call) {
  auto& state = call.host.menu_bar();
  auto window = call.app.window(state.shown_in);
  auto* native = window ? window->native() : nullptr;
  if (!native) return fail("no window to hold a menu bar");
  mark_roles(state.shown->items, state);
  return native->set_menu_bar(*state.shown, chooser(call.host));
}

Result<Json> set_as_app_menu(BridgeCall& call, const RidArgs& args) {
  auto menu = container_of(call, args.rid);
  if (!menu) return std::unexpected(menu.error());
  auto& state = call.host.menu_bar();
  // Snapshot and window are stored before anything is shown, because show_bar reads both from
  // there and a later role change shows the same snapshot again.
  state.shown = Snapshot(call).of(**menu);
  state.shown_in = call.label;
  return done(show_bar(call));
}

// Remembered, and applied now when the menu is already in the bar, else when it gets there.
using MenuRole = std::optional<std::uint32_t> BridgeHost::MenuBarState::*;

// Role picks which of the two remembered handles this operation sets. Taking the arguments as raw
// JSON delays their decoding until the platform is known to have roles.
template <MenuRole Role>
void declare_role(OperationTable& table, const char* name) {
  // Unsupported whatever the arguments, so the arguments are read only where roles exist.
  declare<Json>(table, name, [name](BridgeCall& call, const Json& json) -> Result<Json> {
    if (!call.platform.traits().menu_roles) return unsupported(name);
    auto args = json.get<RidArgs>();
    auto menu = container_of(call, args.rid);
    if (!menu) return std::unexpected(menu.error());
    auto& state = call.host.menu_bar();
    state.*Role = args.rid;
    // Shows the stored snapshot again with the new role instead of taking a fresh one, so changes
    // made to the nodes since then do not appear as a side effect. With no bar yet, the role just
    // waits in the state.
    return state.shown ? done(show_bar(call)) : Json();
  });
}

}  // namespace

// Strips the modifiers one by one from the front, then expects exactly one character.
// "<Shift><Primary>z" on a platform whose main modifier is Command sets shift, then command, and
// leaves "z" as the key. "<Primary>F5" leaves two characters and gives nothing, as does empty
// text.
std::optional<Shortcut> accelerator_shortcut(std::string_view text, bool primary_is_command) {
  Shortcut shortcut;
  while (text.starts_with('<')) {
    auto end = text.find('>');
    // A "<" that is never closed makes the whole text unreadable.
    if (end == std::string_view::npos) return std::nullopt;
    std::string name(text.substr(1, end - 1));
    // The unsigned type matters: std::tolower is undefined for the negative values a plain char
    // can hold.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    auto& m = shortcut.modifiers;
    if (name == "primary")
      (primary_is_command ? m.command : m.control) = true;
    else if (name == "control" || name == "ctrl")
      m.control = true;
    else if (name == "shift")
      m.shift = true;
    else if (name == "alt")
      m.option = true;
    else if (name == "meta" || name == "super")
      m.command = true;
    else
      return std::nullopt;
    text.remove_prefix(end + 1);
  }
  if (text.size() != 1 || !std::isalnum(static_cast<unsigned char>(text[0]))) return std::nullopt;
  // Stored in lower case, so "<Primary>Z" and "<Primary>z" are the same shortcut; Shift counts
  // only when it is written out.
  shortcut.key = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return shortcut;
}

// Registers the menu operations under the names pages call. The setters go in through
// declare_write and the two roles through declare_role, since both need the raw JSON; the others
// decode their arguments first.
void add_menu_operations(OperationTable& table) {
  declare<NewArgs>(table, "menu.new", new_node);
  declare<NoArgs>(table, "menu.create_default", create_default);
  declare<ItemsArgs>(table, "menu.append",
                     [](BridgeCall& c, const ItemsArgs& a) { return add_items(c, a, Where::kEnd); });
  declare<ItemsArgs>(table, "menu.prepend",
                     [](BridgeCall& c, const ItemsArgs& a) { return add_items(c, a, Where::kStart); });
  declare<ItemsArgs>(table, "menu.insert",
                     [](BridgeCall& c, const ItemsArgs& a) { return add_items(c, a, Where::kPosition); });
  declare<RemoveArgs>(table, "menu.remove", remove);
  declare<PositionArgs>(table, "menu.remove_at", remove_at);
  declare<GetArgs>(table, "menu.get", get);
  declare<RidArgs>(table, "menu.items", items);
  declare<RidArgs>(table, "menu.text", read_field<&MenuNode::text>);
  declare_write<&MenuNode::text>(table, "menu.set_text", "text");
  declare<RidArgs>(table, "menu.is_enabled", read_field<&MenuNode::enabled>);
  declare_write<&MenuNode::enabled>(table, "menu.set_enabled", "enabled");
  declare<RidArgs>(table, "menu.is_checked", read_field<&MenuNode::checked>);
  declare_write<&MenuNode::checked>(table, "menu.set_checked", "checked");
  declare_write<&MenuNode::accelerator>(table, "menu.set_accelerator", "accelerator");
  declare<IconArgs>(table, "menu.set_icon", set_icon);

  declare<PopupArgs>(table, "menu.popup", popup);
  declare<RidArgs>(table, "menu.set_as_app_menu", set_as_app_menu);
  // A window with a menu bar of its own: no backend has one (GTK 4 windows show the bar the shell
  // gives them; a macOS window has none).
  declare<NoArgs>(table, "menu.set_as_window_menu",
                  [](BridgeCall&, const NoArgs&) { return unsupported("menu.set_as_window_menu"); });
  // The two roles share one body and differ only in the field they set and the name given in the
  // unsupported error.
  declare_role<&BridgeHost::MenuBarState::windows>(table, "menu.set_as_windows_menu");
  declare_role<&BridgeHost::MenuBarState::help>(table, "menu.set_as_help_menu");
}

}  // namespace webshell::detail
