// SPDX-License-Identifier: MIT
// Priority classes as nice values. Each class has one nice value; a nice
// value that no class has (set by other tools) reads as the class whose
// value is nearest, and a value halfway between two classes as the one
// nearer to normal:
//
//   nice     class
//   19..15   idle           (19)
//   14..6    below normal   (10)
//    5..-2   normal         (0)
//   -3..-7   above normal   (-5)
//   -8..-15  high           (-10)
//  -16..-20  realtime       (-20)
#pragma once

#include <cstdint>
#include <optional>

namespace vellmark::linux_backend {

// Empty for a value that is no priority class.
std::optional<int> NiceOfPriorityClass(std::uint32_t priorityClass);
std::uint32_t PriorityClassOfNice(int nice);

// Gives every thread of the process (its /proc directory) the nice value,
// the main thread first; an errno of the main thread's change, 0 on
// success. Changes to other threads are made where allowed.
int SetNiceOfProcess(int procDirFd, std::int32_t pid, int nice);

} // namespace vellmark::linux_backend
