#pragma once
// libcurl, opened on the first web request instead of at start: the library and its TLS stack
// are some thirty shared objects that a start without a request never needs.
#include <curl/curl.h>

#include <string>

namespace df {

/// The libcurl calls the web client makes, resolved from the shared library.
struct CurlLibrary {
  CURLcode (*global_init)(long flags) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
  CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
  CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
  CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
  CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;

  /// The library of that file name (the default: the one the game was built against), opened
  /// and initialised once per process and name and kept open; null with the reason when it
  /// cannot be opened or lacks a call (any thread).
  static const CurlLibrary* Open(const std::string& file, std::string* error);
  static constexpr const char* DEFAULT_FILE = "libcurl.so.4";
};

}  // namespace df
