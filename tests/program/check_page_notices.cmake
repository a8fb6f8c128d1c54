# The repository's notices carry the licence of the library version that the
# lock file pins, word for word, and a page written by wvad carries them.
#   WEB    the page/ directory; PAGE   a page written by wvad --html
cmake_minimum_required(VERSION 3.25)
file(READ "${WEB}/THIRD-PARTY-NOTICES" notices)
file(READ "${WEB}/node_modules/lightweight-charts/LICENSE" licence)
file(READ "${WEB}/package-lock.json" lock)
string(JSON version GET "${lock}" packages node_modules/lightweight-charts version)
string(FIND "${notices}" "${licence}" at)
if(at LESS 0)
  message(FATAL_ERROR "page/THIRD-PARTY-NOTICES lacks the LICENSE of lightweight-charts ${version}")
endif()
string(FIND "${notices}" "lightweight-charts ${version} " at)
if(at LESS 0)
  message(FATAL_ERROR "page/THIRD-PARTY-NOTICES does not name lightweight-charts ${version}, the version pinned")
endif()
file(READ "${PAGE}" page)
foreach(needed "TradingView Lightweight Charts™ v${version}" "Apache License" "https://www.tradingview.com/"
               "fancy-canvas" "tslib")
  string(FIND "${page}" "${needed}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the page lacks \"${needed}\"")
  endif()
endforeach()
