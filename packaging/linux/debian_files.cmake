# What a Debian package carries besides the program, made at configure time from config.json and
# the files beside this one: the long description, the changelog, a machine-readable copyright
# file, the manual page and the AppStream metainfo for software centres.
set(_linux "${CMAKE_CURRENT_SOURCE_DIR}/linux")
set(_out "${CMAKE_CURRENT_BINARY_DIR}/linux")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${_linux}/changelog" "${_linux}/description.txt" "${_linux}/screenshot.png")
set(ZODOZU_SCREENSHOT_URL "https://zunivela.com.br/zodozu/desktop/screenshot.png" CACHE STRING
    "Where packaging/linux/screenshot.png is published; software centres show it")
find_program(GZIP_TOOL gzip REQUIRED)
file(MAKE_DIRECTORY "${_out}")

# gzip_file(<in> <out>): compressed as Debian wants it, with no name or time stamp inside.
function(gzip_file in out)
  execute_process(COMMAND "${GZIP_TOOL}" -9nc INPUT_FILE "${in}" OUTPUT_FILE "${out}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${in} failed")
  endif()
endfunction()

# The latest changelog entry, read by Debian's own parser, names the package and version it must
# have and gives the release date.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
foreach(_field IN ITEMS Source Version Timestamp)
  execute_process(COMMAND "${DPKG_PARSECHANGELOG}" -l "${_linux}/changelog" -S ${_field}
                  OUTPUT_VARIABLE _changelog_${_field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT _changelog_Source STREQUAL ZODOZU_EXECUTABLE OR NOT _changelog_Version STREQUAL ZODOZU_VERSION)
  message(FATAL_ERROR "packaging/linux/changelog: the latest entry is ${_changelog_Source} "
                      "${_changelog_Version}, not ${ZODOZU_EXECUTABLE} ${ZODOZU_VERSION}")
endif()
set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${_changelog_Timestamp}")  # string(TIMESTAMP) then formats that moment
string(TIMESTAMP _release_date "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
gzip_file("${_linux}/changelog" "${_out}/changelog.gz")

# The long description, as paragraphs; the summary stays the configured description.
set(CPACK_PACKAGE_DESCRIPTION_FILE "${_linux}/description.txt")
file(READ "${_linux}/description.txt" _description)
string(STRIP "${_description}" _description)
string(REPLACE ";" "{semicolon}" _description "${_description}")  # out of the way of CMake's lists
string(REGEX REPLACE "\n\n+" ";" _paragraphs "${_description}")

cmake_path(GET _license FILENAME TERMS_NAME)
configure_file("${_linux}/copyright.in" "${_out}/copyright" @ONLY)

# The manual page: roff wants its hyphens escaped.
string(TOUPPER "${ZODOZU_EXECUTABLE}" MAN_TITLE)
string(REPLACE "-" "\\-" MAN_TITLE "${MAN_TITLE}")
string(REPLACE "-" "\\-" MAN_EXECUTABLE "${ZODOZU_EXECUTABLE}")
string(REPLACE "-" "\\-" MAN_SCHEME "${ZODOZU_URL_SCHEME}")
string(REPLACE "-" "\\-" MAN_TERMS "${TERMS_NAME}")
string(REGEX REPLACE "[.-]" "_" MAN_SOCKET "${ZODOZU_IDENTIFIER}")
set(MAN_SOCKET "${MAN_SOCKET}_si.sock")
set(MAN_DATE "${_release_date}")
configure_file("${_linux}/app.1.in" "${_out}/${ZODOZU_EXECUTABLE}.1" @ONLY)
gzip_file("${_out}/${ZODOZU_EXECUTABLE}.1" "${_out}/${ZODOZU_EXECUTABLE}.1.gz")

# The metainfo; the screenshot's size is read from the image.
file(READ "${_linux}/screenshot.png" _png_size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${_png_size}" 0 8 _width)
string(SUBSTRING "${_png_size}" 8 8 _height)
math(EXPR META_SCREENSHOT_WIDTH "0x${_width}" OUTPUT_FORMAT DECIMAL)
math(EXPR META_SCREENSHOT_HEIGHT "0x${_height}" OUTPUT_FORMAT DECIMAL)
xml_escape(META_IDENTIFIER "${ZODOZU_IDENTIFIER}")
xml_escape(META_NAME "${ZODOZU_PRODUCT_NAME}")
xml_escape(META_SUMMARY "${ZODOZU_DESCRIPTION}")
xml_escape(META_SCHEME "${ZODOZU_URL_SCHEME}")
xml_escape(META_VERSION "${ZODOZU_VERSION}")
xml_escape(META_SCREENSHOT_URL "${ZODOZU_SCREENSHOT_URL}")
xml_escape(META_CAPTION "O painel de controle na janela do ${ZODOZU_PRODUCT_NAME}")
# Who makes it, for software centres: named as the package's maintainer, its id the reverse of the
# homepage's host (AppStream's rule).
string(JSON _homepage GET "${ZODOZU_CONFIG_JSON}" homepage)
string(JSON _help ERROR_VARIABLE _no_help GET "${ZODOZU_CONFIG_JSON}" help)
string(REGEX REPLACE "^https://([^/]+).*$" "\\1" _homepage_host "${_homepage}")
string(REPLACE "." ";" _host_labels "${_homepage_host}")
list(REVERSE _host_labels)
list(JOIN _host_labels "." _developer_id)
string(REGEX REPLACE " *<.*$" "" _developer "${ZODOZU_PACKAGE_MAINTAINER}")
xml_escape(META_DEVELOPER "${_developer}")
xml_escape(META_DEVELOPER_ID "${_developer_id}")
xml_escape(META_HOMEPAGE "${_homepage}")
# Help pages only where the service has them: no link that leads nowhere.
set(META_HELP_LINE "")
if(NOT _no_help AND _help)
  xml_escape(_help "${_help}")
  set(META_HELP_LINE "\n  <url type=\"help\">${_help}</url>")
endif()
set(META_RELEASE_DATE "${_release_date}")
set(META_DESCRIPTION "")
foreach(_paragraph IN LISTS _paragraphs)
  string(REPLACE "\n" " " _paragraph "${_paragraph}")
  xml_escape(_paragraph "${_paragraph}")
  string(APPEND META_DESCRIPTION "    <p>${_paragraph}</p>\n")
endforeach()
string(REPLACE "{semicolon}" ";" META_DESCRIPTION "${META_DESCRIPTION}")
string(STRIP "${META_DESCRIPTION}" META_DESCRIPTION)
set(_metainfo "${_out}/${ZODOZU_IDENTIFIER}.metainfo.xml")
configure_file("${_linux}/app.metainfo.xml.in" "${_metainfo}" @ONLY)

set(_doc "${CMAKE_INSTALL_DATADIR}/doc/${ZODOZU_EXECUTABLE}")
install(FILES "${_out}/copyright" "${_out}/changelog.gz" DESTINATION "${_doc}")
install(FILES "${_out}/${ZODOZU_EXECUTABLE}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
