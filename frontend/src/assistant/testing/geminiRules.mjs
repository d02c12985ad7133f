// Test support: what Gemini's generateContent (v1beta) refuses, with the service's own error
// bodies, so that the stand-in fails where the real service fails. Two phases as there: the JSON
// is read against the message shapes first (unknown fields), then the request's rules are checked
// and every broken rule is listed, one "* <path>: <text>" line each.

// The oneof `data` of a part: exactly one of these holds a value.
const DATA_FIELDS = [
  'text',
  'inlineData',
  'functionCall',
  'functionResponse',
  'fileData',
  'executableCode',
  'codeExecutionResult',
];

const KNOWN = {
  request: [
    'contents',
    'tools',
    'toolConfig',
    'safetySettings',
    'systemInstruction',
    'generationConfig',
    'cachedContent',
    'model',
  ],
  content: ['role', 'parts'],
  part: [...DATA_FIELDS, 'thought', 'thoughtSignature', 'partMetadata', 'videoMetadata', 'mediaResolution'],
  functionCall: ['id', 'name', 'args'],
  functionResponse: ['id', 'name', 'response', 'willContinue', 'scheduling', 'parts'],
  tool: ['functionDeclarations', 'googleSearchRetrieval', 'codeExecution', 'googleSearch', 'urlContext', 'computerUse'],
  declaration: [
    'name',
    'description',
    'behavior',
    'parameters',
    'parametersJsonSchema',
    'response',
    'responseJsonSchema',
  ],
  schema: [
    'type',
    'format',
    'title',
    'description',
    'nullable',
    'enum',
    'maxItems',
    'minItems',
    'properties',
    'required',
    'minProperties',
    'maxProperties',
    'minLength',
    'maxLength',
    'pattern',
    'example',
    'anyOf',
    'propertyOrdering',
    'default',
    'items',
    'minimum',
    'maximum',
  ],
  toolConfig: ['functionCallingConfig', 'retrievalConfig'],
  functionCallingConfig: ['mode', 'allowedFunctionNames'],
};

const SCHEMA_TYPES = ['TYPE_UNSPECIFIED', 'STRING', 'NUMBER', 'INTEGER', 'BOOLEAN', 'ARRAY', 'OBJECT', 'NULL'];
const CALLING_MODES = ['MODE_UNSPECIFIED', 'AUTO', 'ANY', 'NONE', 'VALIDATED'];
const FUNCTION_NAME = /^[a-zA-Z_][a-zA-Z0-9_.:-]{0,63}$/;

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
// Protocol-buffer JSON takes each field under its lowerCamel and its original snake_case name.
const camel = (name) => name.replace(/_([a-z])/g, (_m, c) => c.toUpperCase());
const field = (object, name) => {
  if (!isObject(object)) return undefined;
  for (const [key, value] of Object.entries(object)) if (camel(key) === name) return value;
  return undefined;
};

/** A scalar set to its default value counts as unset, as protocol buffers read it. */
const hasValue = (value) =>
  value !== undefined && value !== null && value !== '' && !(Array.isArray(value) && value.length === 0);

function unknownNames(object, known, at, out) {
  if (!isObject(object)) return;
  for (const key of Object.keys(object))
    if (!known.includes(camel(key)))
      out.push(`Invalid JSON payload received. Unknown name "${key}"${at ? ` at '${at}'` : ''}: Cannot find field.`);
}

function readSchemaShape(schema, at, out) {
  unknownNames(schema, KNOWN.schema, at, out);
  const properties = field(schema, 'properties');
  if (isObject(properties))
    for (const [name, child] of Object.entries(properties))
      readSchemaShape(child, `${at}.properties[${name}].value`, out);
  const items = field(schema, 'items');
  if (isObject(items)) readSchemaShape(items, `${at}.items`, out);
  const anyOf = field(schema, 'anyOf');
  if (Array.isArray(anyOf)) anyOf.forEach((child, i) => readSchemaShape(child, `${at}.any_of[${i}]`, out));
}

/** The first phase: fields the request's messages do not have. */
function readShape(body) {
  const out = [];
  unknownNames(body, KNOWN.request, '', out);
  const readParts = (parts, at) => {
    if (!Array.isArray(parts)) return;
    parts.forEach((part, j) => {
      unknownNames(part, KNOWN.part, `${at}.parts[${j}]`, out);
      unknownNames(field(part, 'functionCall'), KNOWN.functionCall, `${at}.parts[${j}].function_call`, out);
      unknownNames(field(part, 'functionResponse'), KNOWN.functionResponse, `${at}.parts[${j}].function_response`, out);
    });
  };
  const contents = field(body, 'contents');
  if (Array.isArray(contents))
    contents.forEach((content, i) => {
      unknownNames(content, KNOWN.content, `contents[${i}]`, out);
      readParts(field(content, 'parts'), `contents[${i}]`);
    });
  const system = field(body, 'systemInstruction');
  unknownNames(system, KNOWN.content, 'system_instruction', out);
  readParts(field(system, 'parts'), 'system_instruction');
  const tools = field(body, 'tools');
  if (Array.isArray(tools))
    tools.forEach((tool, i) => {
      unknownNames(tool, KNOWN.tool, `tools[${i}]`, out);
      const declarations = field(tool, 'functionDeclarations');
      if (!Array.isArray(declarations)) return;
      declarations.forEach((declaration, j) => {
        const at = `tools[${i}].function_declarations[${j}]`;
        unknownNames(declaration, KNOWN.declaration, at, out);
        const parameters = field(declaration, 'parameters');
        if (isObject(parameters)) readSchemaShape(parameters, `${at}.parameters`, out);
      });
    });
  const toolConfig = field(body, 'toolConfig');
  unknownNames(toolConfig, KNOWN.toolConfig, 'tool_config', out);
  unknownNames(
    field(toolConfig, 'functionCallingConfig'),
    KNOWN.functionCallingConfig,
    'tool_config.function_calling_config',
    out,
  );
  return out;
}

/** Gemini's OpenAPI subset: a type everywhere, properties on every object, items on every array. */
function checkSchema(schema, at, out) {
  if (!isObject(schema)) return;
  const anyOf = field(schema, 'anyOf');
  const rawType = field(schema, 'type');
  const type = typeof rawType === 'string' ? rawType.toUpperCase() : undefined;
  if (rawType === undefined) {
    if (!Array.isArray(anyOf)) out.push(`${at}.type: must be specified when not using one_of, any_of or all_of fields`);
  } else if (!SCHEMA_TYPES.includes(type)) {
    out.push(`${at}.type: invalid value "${String(rawType)}"`);
  }
  const properties = field(schema, 'properties');
  if (type === 'OBJECT' && !(isObject(properties) && Object.keys(properties).length > 0))
    out.push(`${at}.properties: should be non-empty for OBJECT type`);
  if (isObject(properties))
    for (const [name, child] of Object.entries(properties)) checkSchema(child, `${at}.properties[${name}]`, out);
  const required = field(schema, 'required');
  if (Array.isArray(required))
    required.forEach((name, i) => {
      if (!isObject(properties) || !(name in properties)) out.push(`${at}.required[${i}]: property is not defined`);
    });
  const items = field(schema, 'items');
  if (type === 'ARRAY' && !isObject(items)) out.push(`${at}.items: missing field.`);
  if (isObject(items)) checkSchema(items, `${at}.items`, out);
  if (Array.isArray(anyOf)) anyOf.forEach((child, i) => checkSchema(child, `${at}.any_of[${i}]`, out));
}

function checkParts(parts, at, out) {
  if (!Array.isArray(parts) || parts.length === 0) {
    out.push(`${at}.parts: contents.parts must not be empty.`);
    return;
  }
  parts.forEach((part, j) => {
    const set = DATA_FIELDS.filter((name) => hasValue(field(part, name)));
    if (set.length === 0)
      out.push(`${at}.parts[${j}].data: required oneof field 'data' must have one initialized field`);
    else if (set.length > 1)
      out.push(`${at}.parts[${j}].data: oneof field 'data' is already set. Cannot set '${set[1]}'`);
    const call = field(part, 'functionCall');
    if (call !== undefined && !hasValue(field(call, 'name')))
      out.push(`${at}.parts[${j}].function_call.name: Name cannot be empty.`);
    const response = field(part, 'functionResponse');
    if (response !== undefined && !hasValue(field(response, 'name')))
      out.push(`${at}.parts[${j}].function_response.name: Name cannot be empty.`);
  });
}

function checkRequest(body) {
  const out = [];
  const contents = field(body, 'contents');
  if (!Array.isArray(contents) || contents.length === 0) out.push('contents: contents is not specified');
  else
    contents.forEach((content, i) => {
      const role = field(content, 'role');
      if (role !== undefined && role !== 'user' && role !== 'model')
        out.push(`contents[${i}].role: Please use a valid role: user, model.`);
      checkParts(field(content, 'parts'), `contents[${i}]`, out);
    });
  const system = field(body, 'systemInstruction');
  if (system !== undefined) checkParts(field(system, 'parts'), 'system_instruction', out);
  const tools = field(body, 'tools');
  if (tools !== undefined && !Array.isArray(tools)) out.push('tools: Invalid value (repeated Tool expected)');
  (Array.isArray(tools) ? tools : []).forEach((tool, i) => {
    const declarations = field(tool, 'functionDeclarations');
    (Array.isArray(declarations) ? declarations : []).forEach((declaration, j) => {
      const at = `tools[${i}].function_declarations[${j}]`;
      const name = field(declaration, 'name');
      if (typeof name !== 'string' || !FUNCTION_NAME.test(name))
        out.push(
          `${at}.name: Invalid function name. Must start with a letter or an underscore. Must be alphameric (a-z, A-Z, 0-9), underscores (_), dots (.), colons (:) or dashes (-), with a maximum length of 64.`,
        );
      const parameters = field(declaration, 'parameters');
      const jsonSchema = field(declaration, 'parametersJsonSchema');
      if (parameters !== undefined && jsonSchema !== undefined)
        out.push(`${at}: parameters and parameters_json_schema are mutually exclusive`);
      if (parameters !== undefined) checkSchema(parameters, `${at}.parameters`, out);
      if (jsonSchema !== undefined && !(isObject(jsonSchema) && field(jsonSchema, 'type') === 'object'))
        out.push(`${at}.parameters_json_schema: the schema must describe an object`);
    });
  });
  const mode = field(field(field(body, 'toolConfig'), 'functionCallingConfig'), 'mode');
  if (mode !== undefined && !CALLING_MODES.includes(mode))
    out.push(`tool_config.function_calling_config.mode: invalid value "${String(mode)}"`);
  return out.map((line) => `* GenerateContentRequest.${line}\n`);
}

const callsOf = (content) => (field(content, 'parts') ?? []).filter((p) => isObject(field(p, 'functionCall')));
const responsesOf = (content) => (field(content, 'parts') ?? []).filter((p) => isObject(field(p, 'functionResponse')));

/** The turn rules, which the service reports one at a time without a path. */
function checkTurns(contents, model) {
  let previous = null;
  // The current turn starts at the last user content that is not a function response.
  let turnStart = 0;
  contents.forEach((content, i) => {
    if (field(content, 'role') !== 'model' && responsesOf(content).length === 0) turnStart = i;
  });
  for (const [i, content] of contents.entries()) {
    const calls = callsOf(content);
    const responses = responsesOf(content);
    if (calls.length > 0) {
      const after = previous && field(previous, 'role') !== 'model';
      if (!after)
        return 'Please ensure that function call turn comes immediately after a user turn or after a function response turn.';
      // The models that think sign their first call of each step; within the current turn it must come back.
      if (/gemini-3/.test(model) && i > turnStart && !hasValue(field(calls[0], 'thoughtSignature')))
        return `Function call is missing a thought_signature in functionCall parts. This is required for tools to work correctly, and missing thought_signature may lead to degraded model performance. Additional data, function call \`default_api:${field(field(calls[0], 'functionCall'), 'name')}\` , position ${i + 1}. Please refer to https://ai.google.dev/gemini-api/docs/thought-signatures for more details.`;
    }
    if (responses.length > 0) {
      const asked = previous ? callsOf(previous).length : 0;
      if (asked === 0) return 'Please ensure that function response turn comes immediately after a function call turn.';
      if (asked !== responses.length)
        return 'Please ensure that the number of function response parts is equal to the number of function call parts of the function call turn.';
    }
    previous = content;
  }
  return null;
}

const failure = (code, status, message, details) => ({
  status: code,
  body: { error: { code, message, status, ...(details ? { details } : {}) } },
});

/** The service's refusal of a generateContent request, or null when it takes it. */
export function geminiRefusal({ path, query, headers, text }) {
  const key = query.get('key') ?? headers['x-goog-api-key'];
  if (!key)
    return failure(
      403,
      'PERMISSION_DENIED',
      "Method doesn't allow unregistered callers (callers without established identity). Please use API Key or other form of API consumer identity to call this API.",
    );
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    return failure(
      400,
      'INVALID_ARGUMENT',
      `Invalid JSON payload received. Unexpected token.\n${text.slice(0, 40)}\n^`,
    );
  }
  if (!isObject(body)) return failure(400, 'INVALID_ARGUMENT', 'Invalid JSON payload received. Expected an object.');
  const shape = readShape(body);
  if (shape.length > 0) return failure(400, 'INVALID_ARGUMENT', shape.join('\n'));
  const broken = checkRequest(body);
  if (broken.length > 0) return failure(400, 'INVALID_ARGUMENT', broken.join(''));
  const model = decodeURIComponent(/\/models\/([^/:]+):/.exec(path)?.[1] ?? '');
  const turns = checkTurns(field(body, 'contents'), model);
  if (turns) return failure(400, 'INVALID_ARGUMENT', turns);
  return null;
}
