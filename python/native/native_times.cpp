/*
 * Exposes the natively held time texts to Python as a read-only sequence, making a str only when
 * an item is asked for.
 */
#include "python/native/native_times.h"

#include <cstddef>
#include <string>

namespace py = pybind11;

namespace wvad {

void BindNativeTimes(py::module_& m) {
    py::class_<NativeTimes>(m, "TimeTexts", "Each bar's time as the file wrote it, held natively.")
        .def("__len__", [](const NativeTimes& times) { return times.Texts.size(); })
        .def("__getitem__",
             [](const NativeTimes& times, py::ssize_t index) {
                 const auto count = static_cast<py::ssize_t>(times.Texts.size());
                 // With 3 texts, -1 becomes 2, while -4 becomes -1 and raises IndexError, the
                 // error that also ends iteration.
                 if (index < 0) index += count;
                 if (index < 0 || index >= count) throw py::index_error("time index out of range");
                 return py::str(std::string(times.Texts[static_cast<std::size_t>(index)]));
             });
}

}  // namespace wvad
