#pragma once
// What the web-process extension and the shell say to each other. No Cocoa counterpart: there
// the bridge runs in the page's own script world and needs no protocol of its own.

namespace webshell::gtk {

// Web process to shell, with a reply. Parameters "(sssb)": operation, arguments as JSON text, the
// URI of the frame whose script made the call and whether it is the main frame, both read by the
// extension from WebKit.
inline constexpr char kInvokeMessage[] = "webshell.invoke";
// The reply's parameters "(bs)": true and the result as JSON text, or false and an error message.
inline constexpr char kReplyMessage[] = "webshell.reply";
inline constexpr char kReplyType[] = "(bs)";
inline constexpr char kInvokeType[] = "(sssb)";
// Web process to shell, no reply. Parameters "(sbs)": the address of a request of the top-level
// page's navigation, sent as the request leaves (the engine's own Sec-Fetch-Dest "document" and
// Sec-Fetch-Mode "navigate" say it is one), whether a redirect led there, and the engine's
// Sec-Fetch-Site of it (how the document that started the navigation stands to it).
inline constexpr char kTopLevelRequestMessage[] = "webshell.top-level-request";
inline constexpr char kTopLevelRequestType[] = "(sbs)";
// Web process to shell, no reply. Parameters "(sb)": the origin of a document that is about to ask
// for a script dialog ("null" for one without an origin of its own, empty when it cannot be read),
// and whether it is the top-level page's; sent just before the engine's own dialog request.
inline constexpr char kDialogAskerMessage[] = "webshell.dialog-asker";
inline constexpr char kDialogAskerType[] = "(sb)";
// Initialisation data of the extension "(sasasas)": the bridge's global name (empty: no bridge),
// the origins whose pages get the link-click listener, the origins that may hold a permission (a
// frame of any other origin has its call sent without arguments, since the shell refuses it
// unread), and the address prefixes only the shell loads (any other request for one is cancelled
// before it leaves).
inline constexpr char kSettingsType[] = "(sasasas)";

}  // namespace webshell::gtk
