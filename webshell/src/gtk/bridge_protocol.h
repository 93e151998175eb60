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
// Web process to shell, no reply. Parameters "(sb)": the address the top-level page is about to
// request, before the request leaves, and whether a redirect led there.
inline constexpr char kMainFrameMessage[] = "webshell.main-frame";
inline constexpr char kMainFrameType[] = "(sb)";
// Initialisation data of the extension "(sasas)": the bridge's global name, the origins whose pages
// get the link-click listener, and the origins that may hold a permission (a frame of any other
// origin has its call sent without arguments, since the shell refuses it unread).
inline constexpr char kSettingsType[] = "(sasas)";

}  // namespace webshell::gtk
