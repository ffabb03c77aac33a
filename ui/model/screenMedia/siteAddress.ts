/** What the address field accepts before a recording is asked for. */

export const ADDRESS_NEEDS_HTTP = "o endereço precisa começar com http:// ou https://";
export const ADDRESS_INVALID = "Endereço inválido.";

/**
 * The address to record, an error text, or null when nothing was typed. A scheme other than
 * http or https is refused (the recorder only loads web pages; "localhost:8080" is a host and
 * port, not a scheme); an address without a scheme gets https; what is then not a web address
 * with a host is refused.
 */
export function checkSiteAddress(typed: string): { url: string } | { error: string } | null {
  const text = typed.trim();
  if (!text) return null;
  const scheme = /^([a-z][a-z0-9+.-]*):(.*)$/is.exec(text);
  if (scheme && !/^\d/.test(scheme[2]) && !/^https?$/i.test(scheme[1])) {
    return { error: ADDRESS_NEEDS_HTTP };
  }
  const url = /^https?:\/\//i.test(text) ? text : `https://${text}`;
  try {
    if (!new URL(url).hostname) return { error: ADDRESS_INVALID };
  } catch {
    return { error: ADDRESS_INVALID };
  }
  return { url };
}
