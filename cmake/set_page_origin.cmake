# Writes the intro page with the configured service origin in its hand-off address.
file(READ "${IN}" page)
string(REPLACE "https://api.zunivela.com.br" "${ORIGIN}" page "${page}")
file(WRITE "${OUT}" "${page}")
