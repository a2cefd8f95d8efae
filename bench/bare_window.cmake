# SPDX-License-Identifier: GPL-3.0-or-later
# The bare Qt window that the program's start-up is measured against, built as the program is.
add_executable(bare_window WIN32 ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE keldrun_options Qt6::Widgets)
