/*
 * Presents the toolkit's loaded forms as the list of top-level windows, kept in a private z-order.
 * Each query goes through ZOrder first, which drops forms that are no longer loaded and puts newly
 * loaded ones on top, so the list follows loads and closes without being told of them. Handles
 * come from the toolkit and are matched back to forms by a linear search.
 */
#include "platform/headless/headless_window_list.h"

#include <algorithm>

namespace olma {

const std::vector<Form*>& HeadlessWindowList::ZOrder() {
  const std::vector<Form*>& loaded = toolkit_.loaded_forms();
  // Forms gone from the toolkit's list leave the z-order before anything else is looked at.
  std::erase_if(z_order_, [&](Form* form) {
    return std::find(loaded.begin(), loaded.end(), form) == loaded.end();
  });
  for (Form* form : loaded) {
    if (std::find(z_order_.begin(), z_order_.end(), form) == z_order_.end()) {
      // Inserting at the front while walking in load order puts the latest load highest: new A
      // then B gives [B, A].
      z_order_.insert(z_order_.begin(), form);
    }
  }
  return z_order_;
}

Form* HeadlessWindowList::FormOf(WindowHandle window) {
  // Zero means no window, the same answer the other lookups return.
  if (window == 0) return nullptr;
  for (Form* form : ZOrder()) {
    if (toolkit_.Handle(*form) == window) return form;
  }
  return nullptr;
}

WindowHandle HeadlessWindowList::FindWindow(std::string_view window_class, std::string_view title) {
  if (window_class != kFormClass) return 0;
  for (Form* form : ZOrder()) {
    if (form->caption == title) return toolkit_.Handle(*form);
  }
  return 0;
}

WindowHandle HeadlessWindowList::StartWindow() {
  for (Form* form : ZOrder()) {
    if (form->visible) return toolkit_.Handle(*form);
  }
  return 0;
}

WindowHandle HeadlessWindowList::NextWindow(WindowHandle window) {
  const auto& order = ZOrder();
  // Walks downward through all forms, hidden ones included; an unknown handle or the bottom form
  // gives 0.
  auto at = std::find(order.begin(), order.end(), FormOf(window));
  if (at == order.end() || std::next(at) == order.end()) return 0;
  return toolkit_.Handle(**std::next(at));
}

WindowHandle HeadlessWindowList::PreviousWindow(WindowHandle window) {
  const auto& order = ZOrder();
  auto at = std::find(order.begin(), order.end(), FormOf(window));
  if (at == order.end() || at == order.begin()) return 0;
  return toolkit_.Handle(**std::prev(at));
}

std::string HeadlessWindowList::Title(WindowHandle window, std::size_t max_chars) {
  const Form* form = FormOf(window);
  return form ? form->caption.substr(0, max_chars) : std::string();
}

void HeadlessWindowList::SendCloseRequest(WindowHandle window) {
  if (Form* form = FormOf(window)) toolkit_.CloseForm(*form);
}

void HeadlessWindowList::BringToTop(WindowHandle window) {
  Form* form = FormOf(window);
  if (!form) return;
  std::erase(z_order_, form);
  z_order_.insert(z_order_.begin(), form);
}

}  // namespace olma
